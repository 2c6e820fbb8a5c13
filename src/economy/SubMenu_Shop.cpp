/*
 * Keeps a grid of shop rows in step with the selected tab, the loaded game data and the store.
 * Awake wires the tab buttons and waits for the game to start; Init then labels the tabs and
 * subscribes to the store events. Tab changes, activation and the store becoming ready all end in
 * Fill, which discards the old rows and builds new ones from the item list for `_tab`. A purchase
 * runs from a row's BuyPressed through OnBuy to StoreManager.
 */
#include "economy/SubMenu_Shop.h"

#include "backend/Global.h"
#include "economy/ShopDialogScreen.h"
#include "economy/StoreManager.h"
#include "gamedata/GameDataManager.h"
#include "ui/AudioEngine.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

using ShopTab = Store::ShopSelectEnum;

// `tab` must lie in 0 to TAB_COUNT - 1, as there is no check here. The keys stand in the order of
// the ShopSelectEnum values, because the same index is cast to that enum when a tab is pressed.
const char* TabLabelKey(int tab) {
    static const char* KEYS[SubMenu_Shop::TAB_COUNT] = {"chips_coins", "time", "powers", "keys"};
    return KEYS[tab];
}

}  // namespace

void SubMenu_Shop::Awake() {
    Ref<SubMenu_Shop> self = this;
    _startGame = Global::StartGame().Subscribe([self] {
        if (SubMenu_Shop* shop = self.Get()) shop->Init();
    });
    for (int i = 0; i < TAB_COUNT; ++i) {
        if (Button* press = Tabs[i].Press.Get()) {
            press->onClick = [self, i] {
                if (SubMenu_Shop* shop = self.Get()) shop->OnTabPressed(static_cast<ShopTab>(i));
            };
        }
    }
}

void SubMenu_Shop::Init() {
    for (int i = 0; i < TAB_COUNT; ++i)
        SetText(Tabs[i].Label, Localization::Get("shop", TabLabelKey(i)));
    Ref<SubMenu_Shop> self = this;
    _storeLoaded = Global::StoreLoaded().Subscribe([self] {
        if (SubMenu_Shop* shop = self.Get()) shop->Fill();
    });
    _shopSelect = Global::ShopSelect().Subscribe([self](Store::ShopSelectEnum tab) {
        SubMenu_Shop* shop = self.Get();
        // A hidden shop ignores the event, so its selected tab stays as it was.
        if (shop && shop->Visible()) shop->ShowTab(tab);
    });
    ShowTab(ShopTab::ChipsCoins);
}

void SubMenu_Shop::Activate() {
    SubMenu::Activate();
    Fill();
}

void SubMenu_Shop::OnTabPressed(ShopTab tab) {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    ShowTab(tab);
}

void SubMenu_Shop::ShowTab(ShopTab tab) {
    // ShopSelectEnum::None falls outside the range and leaves the current tab and rows alone.
    if (static_cast<int>(tab) < 0 || static_cast<int>(tab) >= TAB_COUNT) return;
    _tab = tab;
    for (int i = 0; i < TAB_COUNT; ++i) {
        if (Image* face = Tabs[i].Face.Get())
            face->sprite = i == static_cast<int>(tab) ? TabSelectedSprite : TabSprite;
    }
    // Fill reads `_tab`, so it must follow the assignment above; the scroll to the top comes last,
    // once the list has its new content.
    Fill();
    if (ScrollList* list = ItemScrollList.Get()) list->ScrollToTop();
}

void SubMenu_Shop::Fill() {
    for (const auto& row : _rows) {
        if (ShopItem* item = row.Get()) Node::Destroy(&item->GetNode());
    }
    // Cleared before the data check below, so a refill without a list, template or loaded data
    // leaves no stale rows behind.
    _rows.clear();
    ScrollList* list = ItemScrollList.Get();
    Node* content = list ? list->Content.Get() : nullptr;
    if (!content || !ItemTemplate ||
        !GameDataManager::IsDataLoaded(GameDataLoadedFlag::EverythingLoaded))
        return;
    const StoreManager::Items items = StoreManager::ItemsForTab(_tab);
    const int columns = std::max(1, Columns);
    // Rounds up so that a part-filled last line gets its height: 9 items in 4 columns give (9 + 3)
    // / 4 = 3 rows, and 0 items give 0.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    content->size = {columns * CellSize.x, rows * CellSize.y};
    Ref<SubMenu_Shop> self = this;
    for (size_t i = 0; i < items.size(); ++i) {
        auto node = ItemTemplate();
        ShopItem* row = node ? node->GetComponent<ShopItem>() : nullptr;
        // Positions come from the item's index, so an item skipped here leaves its cell empty and
        // the later ones do not move up.
        if (!row) continue;
        const int column = static_cast<int>(i) % columns;
        const int line = static_cast<int>(i) / columns;
        node->position = {content->RectMin().x + (column + 0.5f) * CellSize.x,
                          content->RectMin().y + (line + 0.5f) * CellSize.y};
        node->SetName("Item_" + items[i]->Item);
        row->BuyPressed = [self](const Store& item) {
            if (SubMenu_Shop* shop = self.Get()) shop->OnBuy(item);
        };
        row->SetItem(items[i]);
        content->AddChild(std::move(node));
        _rows.emplace_back(row);
    }
    list->ScrollBy(0);
}

void SubMenu_Shop::OnBuy(const Store& item) {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    StoreManager* store = StoreManager::TryInstance();
    if (!store) return;
    // The callback holds its own copy of the item, because a purchase can finish after a refill
    // has destroyed the row it came from.
    store->BuyShopItem(
        item, [item](const std::string&) { ShowPurchasedToast(item, TOAST_SECONDS); }, nullptr);
}

void SubMenu_Shop::OnDestroy() {
    _startGame = Subscription();
    _storeLoaded = Subscription();
    _shopSelect = Subscription();
}

}  // namespace Kestrix
