/*
 * Shows a store item on a shop row and passes presses of its buy button on. SetItem keeps the item
 * and fills in quantity, name, icon and elite note, then leaves the price to RefreshPrice, which
 * can be called again alone once the store has loaded. While there is no item, RefreshPrice and a
 * press do nothing.
 */
#include "economy/ShopItem.h"

#include "economy/StoreManager.h"
#include "platform/Log.h"
#include "ui/DialogScreen.h"
#include "ui/Localization.h"

namespace Kestrix {

const char* ShopItem::IconSprite(Store::ShopItemIcon icon) {
    using I = Store::ShopItemIcon;
    switch (icon) {
        case I::Chips1Bucket:
            return "shop_screen/shop_20_chips";
        case I::Chips2Bucket:
            return "shop_screen/shop_40_chips";
        case I::Chips3Bag:
            return "shop_screen/chip_bag";
        case I::Chips4Chest:
            return "shop_screen/shop_chest";
        case I::Coins1:
            return "shop_screen/coin1_icon";
        case I::Coins2:
            return "shop_screen/coin2_icon";
        case I::Coins3Bag:
            return "shop_screen/coin3_icon";
        case I::Powers:
            return "shop_screen/powers_icon";
        case I::ElitePowers:
            return "shop_screen/elite_powers_icon";
        case I::Time:
            return "shop_screen/time_extender";
        case I::Keys:
            return "slots/keys_icon";
    }
    // The switch has no default case, so a compiler can point out an icon without a sprite; a
    // value that is not listed ends here.
    return "";
}

void ShopItem::Awake() {
    if (Button* buy = BuyButton.Get()) {
        Ref<ShopItem> self = this;
        buy->onClick = [self] {
            ShopItem* row = self.Get();
            // Item and handler are looked up at the press, so both may be set or changed after
            // Awake.
            if (row && row->_item && row->BuyPressed) row->BuyPressed(*row->_item);
        };
    }
}

void ShopItem::SetItem(std::shared_ptr<const Store> item) {
    _item = std::move(item);
    // A null item makes the row inert but leaves its earlier texts and icon in place.
    if (!_item) return;
    SetText(QuantityText, "x" + Localization::FormatNumber(_item->Amount));
    SetText(NameText, _item->DisplayName);
    if (Image* icon = ItemIcon.Get()) icon->sprite = IconSprite(_item->ImageEnum);
    if (Node* note = EliteNote.Get()) {
        const bool elite = _item->ImageEnum == Store::ShopItemIcon::ElitePowers;
        note->SetActive(elite);
        if (Text* text = note->GetComponent<Text>(); text && elite)
            text->text = Localization::Get("shop", "elite_note");
    }
    RefreshPrice();
}

void ShopItem::RefreshPrice() {
    if (!_item) return;
    std::string price;
    std::string currencyIcon;
    if (_item->Currency == "chips" || _item->Currency == "coins") {
        price = Localization::FormatNumber(_item->CurrencyAmount);
        currencyIcon = _item->Currency == "chips" ? "chip_icon" : "coin_icon";
    } else if (_item->Currency == "iap") {
        const StoreManager* store = StoreManager::TryInstance();
        // The row does not watch the store itself: "loading" stays until RefreshPrice is called
        // again.
        price = store && store->StoreLoaded() ? store->GetProductPrice(_item->Item)
                                              : Localization::Get("generic", "loading");
    } else {
        Log::Error(std::string(LOG_TAG) + " Store data incorrect, found " + _item->Currency +
                   ", but looking for iap, coins, or chips");
    }
    SetText(PriceText, price);
    Image* icon = CurrencyIcon.Get();
    if (icon) {
        icon->sprite = currencyIcon;
        // This has to come before the layout below, which asks whether the icon is active.
        icon->GetNode().SetActive(!currencyIcon.empty());
    }
    // The price fills the button beside the currency's icon, or the whole button without one.
    Text* text = PriceText.Get();
    Node* button = text ? text->GetNode().Parent() : nullptr;
    if (!button) return;
    constexpr float MARGIN = 8;
    // With BuildShopItem's sizes and centred pivots the icon ends at -52 + 15 = -37 and the
    // button, less its margin, at 82 - 8 = 74, so the text is 111 wide around 18.5. Without an
    // icon it runs from -74 to 74, 148 wide around 0.
    const float left = icon && icon->GetNode().ActiveSelf()
                           ? icon->GetNode().position.x + icon->GetNode().RectMax().x
                           : button->RectMin().x + MARGIN;
    const float right = button->RectMax().x - MARGIN;
    Node& label = text->GetNode();
    label.size.x = right - left;
    label.position.x = (left + right) / 2;
}

}  // namespace Kestrix
