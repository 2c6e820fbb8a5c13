// The store's lists and its chips and coins purchases: the order of items, the shop tabs,
// the in-round shop's categories, buying with exactly enough or one short, and what a
// player short of chips is offered.
#include "EconomyWorld.h"
#include "economy/StoreManager.h"
#include "profile/UserData.h"

namespace Kestrix::Testing {
namespace {

// Added in an order that differs from the sorted one, so a list that merely kept the table's order
// would fail. The last argument "none" keeps 1_spin out of the tabs' lists.
Json ShopData() {
    Json data = EmptyData();
    auto& store = data["Store"];
    store["coins_1000"] = StoreItem("coins_1000", "coins", "iap", 1000, 0, 2.99);
    store["chips_50"] = StoreItem("chips_50", "chips", "iap", 50, 0, 0.99);
    store["powerups_5"] = StoreItem("powerups_5", "powerups", "coins", 5, 500);
    store["chips_200"] = StoreItem("chips_200", "chips", "iap", 200, 0, 3.99);
    store["elite_2"] = StoreItem("elite_2", "elite_powerups", "chips", 2, 30);
    store["keys_5"] = StoreItem("keys_5", "keys", "coins", 5, 1000);
    store["time_3"] = StoreItem("time_3", "time_extenders", "coins", 3, 750);
    store["1_spin"] = StoreItem("1_spin", "spins", "iap", 1, 0, 0.49, "none");
    return data;
}

std::vector<std::string> Keys(const StoreManager::Items& items) {
    std::vector<std::string> keys;
    for (const auto& item : items) keys.push_back(item->Item);
    return keys;
}

class StoreTest : public EconomyWorld {
  protected:
    StoreTest() { Load(ShopData(), 100, 2000); }
    // The key must be one of ShopData's, as the row found is dereferenced directly.
    const Store& Item(const char* key) { return *GameDataManager::GetStore().Find(key)->get(); }
};

TEST_F(StoreTest, ChipsAndElitePowerUpsComeFirstThenTheLargerAmount) {
    auto shared = [&](const char* key) { return *GameDataManager::GetStore().Find(key); };
    StoreManager::Items items = {shared("coins_1000"), shared("chips_50"), shared("powerups_5"),
                                 shared("chips_200")};
    // The group outranks the amount: coins_1000 has the largest number but follows both chips
    // items. Within each group the amounts fall, 200 then 50, and 1000 then 5.
    StoreManager::SortStoreItems(items);
    EXPECT_EQ(Keys(items),
              (std::vector<std::string>{"chips_200", "chips_50", "coins_1000", "powerups_5"}));

    // elite_2 stands before powerups_5 despite its smaller amount, because of its group. The last
    // two tie at 5 and come out in the order they went in.
    items = {shared("powerups_5"), shared("elite_2"), shared("keys_5"), shared("chips_50")};
    StoreManager::SortStoreItems(items);
    EXPECT_EQ(Keys(items),
              (std::vector<std::string>{"chips_50", "elite_2", "powerups_5", "keys_5"}));
}

TEST_F(StoreTest, EachTabListsItsItemsSortedAndTheInRoundShopItsCategory) {
    using Tab = Store::ShopSelectEnum;
    const std::vector<std::pair<Tab, std::vector<std::string>>> tabs = {
        {Tab::ChipsCoins, {"chips_200", "chips_50", "coins_1000"}},
        {Tab::Time, {"time_3"}},
        {Tab::Powers, {"elite_2", "powerups_5"}},
        {Tab::Keys, {"keys_5"}},
    };
    for (const auto& [tab, keys] : tabs) {
        EXPECT_EQ(Keys(StoreManager::ItemsForTab(tab)), keys) << static_cast<int>(tab);
    }
    // The category powerups takes in the elite ones too, although their rows carry a type of their
    // own.
    EXPECT_EQ(Keys(StoreManager::ItemsForShopDialog("powerups")),
              (std::vector<std::string>{"elite_2", "powerups_5"}));
    EXPECT_EQ(Keys(StoreManager::ItemsForShopDialog("keys")), std::vector<std::string>{"keys_5"});
}

TEST_F(StoreTest, AnItemCostingTheWholeBalanceIsBoughtAndOneShortIsRefused) {
    // Built without a backend and not started: buying with chips or coins needs neither.
    StoreManager store;
    // The fixture loads 100 chips, so this adds -70 and leaves exactly the 30 that elite_2 costs.
    profile->AddChips(30 - profile->GetChips());
    std::vector<std::string> bought;
    int failures = 0;
    auto buy = [&](const char* key) {
        store.BuyShopItem(
            Item(key), [&](const std::string& item) { bought.push_back(item); },
            [&] { ++failures; });
    };
    // Price and balance are equal, so this passes only if the check lets the balance fall to
    // exactly 0.
    buy("elite_2");
    EXPECT_EQ(bought, std::vector<std::string>{"elite_2"});
    EXPECT_EQ(profile->GetChips(), 0);
    EXPECT_EQ(profile->GetGameStat("purchase"), 1);
    EXPECT_TRUE(dialogs.empty());

    buy("elite_2");
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(DialogTypes(), std::vector{DialogScreenType::NotEnoughChips});
    EXPECT_EQ(dialogs.back().Data, "dialog_chip_20");

    // One coin below the price of 1000. The refusal must leave both the coins and the keys as they
    // were, and the single coin added later turns the same purchase into a success.
    profile->AddCoins(999 - profile->GetCoins());
    const int keys = profile->GetItemCount("key");
    buy("keys_5");
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(dialogs.back().Type, DialogScreenType::NotEnoughCoins);
    EXPECT_EQ(profile->GetCoins(), 999) << "nothing spent";
    EXPECT_EQ(profile->GetItemCount("key"), keys);
    EXPECT_EQ(bought.size(), 1u);

    profile->AddCoins(1);
    buy("keys_5");
    EXPECT_EQ(profile->GetCoins(), 0);
    EXPECT_EQ(profile->GetItemCount("key"), keys + 5);
}

TEST_F(StoreTest, AShortPlayerGetsTheSpinWhenThereIsOneElseTheNeedMoreChipsDialog) {
    platform.clock.Set(2'000'000'000);
    profile = std::make_shared<UserData>();  // a new player as of now
    // ShowSlotsOrShop is static and is handed no profile, so the new one has to be made the global
    // one.
    Global::SetUserData(profile);
    Load(ShopData());
    // With the starting spins gone, a spin counted at the end can only have come from the clock.
    profile->RemoveItem("spin", profile->GetItemCount("spin"));
    // Called for its effect: without a started clock, the 600 seconds added below would have
    // nothing to count from.
    profile->GetNextRegenTime();  // the clock starts now: no spin ready
    StoreManager::ShowSlotsOrShop();
    EXPECT_EQ(DialogTypes(), std::vector{DialogScreenType::NeedMoreChips});

    platform.clock.Advance(600);
    StoreManager::ShowSlotsOrShop();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].Type, DialogScreenType::SpinForChips);
    EXPECT_EQ(dialogs[1].Data, "need_more_chips_title") << "the title (no texts here: its key)";
    EXPECT_EQ(profile->GetItemCount("spin"), 1) << "the ready spin was claimed";
}

}  // namespace
}  // namespace Kestrix::Testing
