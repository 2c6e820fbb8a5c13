#pragma once
// SubMenu_Shop: the main menu's shop — four tabs (chips and coins, time, power-ups, keys) over
// a scrolling grid of ShopItem rows. It sets itself up on Global.StartGame (Init). A tab shows
// the store's items of that tab, sorted as the store sorts, from the top of the list; while
// shown it follows Global.ShopSelect. The list stays empty until the game data is loaded and
// refills when the store's real-money products are ready (Global.StoreLoaded). A row's buy
// runs StoreManager::BuyShopItem; a success shows the "you_purchased" toast for 2 seconds.
//
// Main thread only.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "economy/ShopItem.h"
#include "gamedata/Store.h"
#include "platform/Event.h"
#include "ui/DialogScreen.h"
#include "ui/MainMenu.h"

namespace Kestrix {

class SubMenu_Shop : public SubMenu {
  public:
    SubMenu_Shop() { SubMenuType = MainMenuSelect::Shop; }

    static constexpr const char* LOG_TAG = "[SubMenu_Shop]";
    static constexpr float TOAST_SECONDS = 2;
    static constexpr int TAB_COUNT = 4;
    using RowTemplate = std::function<std::shared_ptr<Node>()>;

    // One tab button per ShopSelectEnum value below None, in that order.
    struct Tab {
        Ref<Button> Press;
        Ref<Text> Label;
        Ref<Image> Face;
    };
    std::array<Tab, TAB_COUNT> Tabs;
    std::string TabSprite, TabSelectedSprite;
    Ref<ScrollList> ItemScrollList;  // its Content holds the rows
    RowTemplate ItemTemplate;
    int Columns = 4;
    Vec2 CellSize{240, 270};

    // Labels the tabs, selects ChipsCoins and fills the list (after the game data loads).
    void Init();
    // The menu shows the shop: its list is filled afresh (the data may have loaded since).
    void Activate() override;
    // A tab press: the "click" sound, then the tab.
    void OnTabPressed(Store::ShopSelectEnum tab);
    void ShowTab(Store::ShopSelectEnum tab);
    Store::ShopSelectEnum SelectedTab() const { return _tab; }
    const std::vector<Ref<ShopItem>>& Rows() const { return _rows; }
    void OnBuy(const Store& item);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Fill();

    Store::ShopSelectEnum _tab = Store::ShopSelectEnum::ChipsCoins;
    std::vector<Ref<ShopItem>> _rows;
    Subscription _startGame, _storeLoaded, _shopSelect;
};

}  // namespace Kestrix
