/*
 * Lays out the shop items of one category and carries a press on a row through to the purchase and
 * its toast. Populate can be called again: it destroys the earlier rows first and later replaces
 * the store subscription. The container holds the row nodes while _rows only refers to them, so
 * each use checks that the row still exists.
 */
#include "economy/ShopDialogScreen.h"

#include <algorithm>

#include "backend/Global.h"
#include "economy/StoreManager.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/ToastNotification.h"

namespace Kestrix {

void ShowPurchasedToast(const Store& item, float seconds) {
    ToastNotification::CreateToaster(
        Localization::Get("shop", "you_purchased", {{"{item}", item.DisplayName}}), seconds);
}

void ShopDialogScreen::Populate(const std::string& title, const std::string& itemCategory) {
    SetText(DialogTitle, title);
    ItemCategory = itemCategory;
    for (const auto& row : _rows) {
        if (ShopItem* item = row.Get()) Node::Destroy(&item->GetNode());
    }
    _rows.clear();
    Node* container = ItemContainer.Get();
    if (!container || !ItemTemplate) return;
    const StoreManager::Items items = StoreManager::ItemsForShopDialog(itemCategory);
    // Rows move closer together when they would not fit. With ItemPitch 200, six items in a
    // container 900 wide get min(200, 150) = 150, which puts their centres from -375 to 375.
    const float pitch =
        items.empty() ? 0
                      : std::min(ItemPitch, container->size.x / static_cast<float>(items.size()));
    Ref<ShopDialogScreen> self = this;
    for (size_t i = 0; i < items.size(); ++i) {
        auto node = ItemTemplate();
        ShopItem* row = node ? node->GetComponent<ShopItem>() : nullptr;
        if (!row) continue;
        node->position = {(static_cast<float>(i) - (items.size() - 1) / 2.0f) * pitch, 0};
        node->SetName("Item_" + items[i]->Item);
        row->BuyPressed = [self](const Store& item) {
            if (ShopDialogScreen* dialog = self.Get()) dialog->OnBuy(item);
        };
        row->SetItem(items[i]);
        container->AddChild(std::move(node));
        _rows.emplace_back(row);
    }
    // Only the price text depends on the store having loaded, so the rows are refreshed in place
    // and not rebuilt.
    _storeLoaded = Global::StoreLoaded().Subscribe([self] {
        if (ShopDialogScreen* dialog = self.Get())
            for (const auto& row : dialog->_rows)
                if (ShopItem* item = row.Get()) item->RefreshPrice();
    });
}

void ShopDialogScreen::OnBuy(const Store& item) {
    StoreManager* store = StoreManager::TryInstance();
    if (!store || Closing()) return;
    Ref<ShopDialogScreen> self = this;
    // The callback owns a copy of the item because the dialog and its rows may be gone when the
    // answer comes. The toast appears either way, but the dialog is closed only while it is the
    // active one, so that another dialog is not closed in its place.
    store->BuyShopItem(
        item,
        [self, item](const std::string&) {
            ShopDialogScreen* dialog = self.Get();
            DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
            if (dialog && dialogs && dialogs->GetActiveDialog() == dialog) dialogs->CloseDialog();
            ShowPurchasedToast(item, TOAST_SECONDS);
        },
        nullptr);
}

void ShopDialogScreen::OnDestroy() {
    _storeLoaded = Subscription();
}

}  // namespace Kestrix
