#pragma once
// ShopDialogScreen: the in-round shop (catalogue types NeedMoreChips, ShopPowerups and
// ShopKeys): the store's items of one category ("powerups" lists the elite ones too), sorted
// as the store sorts, one ShopItem row each, side by side. A row's buy runs
// StoreManager::BuyShopItem (behind a loading dialog for real money); a success closes this
// dialog and shows the "you_purchased" toast, a failure leaves it open.
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/ShopItem.h"
#include "ui/DialogScreen.h"

namespace Kestrix {

class ShopDialogScreen : public DialogScreen {
  public:
    static constexpr const char* LOG_TAG = "[ShopDialogScreen]";
    static constexpr float TOAST_SECONDS = 2;
    using RowTemplate = std::function<std::shared_ptr<Node>()>;

    Ref<Text> DialogTitle;
    Ref<Node> ItemContainer;  // the rows, centred side by side
    RowTemplate ItemTemplate;
    float ItemPitch = 200;     // horizontal distance between rows at most
    std::string ItemCategory;  // "chips", "powerups", "keys"

    DialogKind Kind() const override { return DialogKind::Shop; }
    void Populate(const std::string& title, const std::string& itemCategory);
    const std::vector<Ref<ShopItem>>& Rows() const { return _rows; }
    void OnBuy(const Store& item);

  protected:
    void OnDestroy() override;

  private:
    std::vector<Ref<ShopItem>> _rows;
    Subscription _storeLoaded;
};

// The toast of a bought item: "you_purchased" (table "shop") with its display name.
void ShowPurchasedToast(const Store& item, float seconds);

}  // namespace Kestrix
