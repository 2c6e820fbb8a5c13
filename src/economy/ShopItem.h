#pragma once
// ShopItem: one row of the shop's lists (the shop sub-menu and the in-round shop). It shows a
// store item's quantity ("x{0}"), its icon, the elite note for elite power-ups and its price:
// the chips or coins amount beside that currency's icon, or for real money the store's price
// text once the store is loaded ("loading" of table "generic" before, with no currency icon).
// Its buy button hands the item to BuyPressed.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "gamedata/Store.h"
#include "platform/scene/Components.h"

namespace Kestrix {

class ShopItem : public Component {
  public:
    static constexpr const char* LOG_TAG = "[ShopItem]";

    Ref<Text> QuantityText, PriceText, NameText;
    Ref<Image> ItemIcon, CurrencyIcon;
    Ref<Node> EliteNote;
    Ref<Button> BuyButton;
    std::function<void(const Store&)> BuyPressed;

    void SetItem(std::shared_ptr<const Store> item);
    // Shows the price again (the store has loaded since).
    void RefreshPrice();
    const Store* Item() const { return _item.get(); }

    // The icon's sprite of `icon`.
    static const char* IconSprite(Store::ShopItemIcon icon);

  protected:
    void Awake() override;

  private:
    std::shared_ptr<const Store> _item;
};

}  // namespace Kestrix
