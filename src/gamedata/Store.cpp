/*
 * Reads one shop item and translates three of its texts into enum values. Store::Read first copies
 * the fields, then passes the tab, currency and image texts through Lookup with a fixed table for
 * each. An unknown text costs an error line, not the record, whereas a missing required field
 * throws before any lookup runs.
 */
#include "gamedata/Store.h"

#include <map>

#include "gamedata/GameDataManager.h"

namespace Kestrix {
namespace {

// Matching is exact, including case. The fallback E{} is the enumerator with value 0, so
// reordering an enum's values changes what unknown texts become.
template <class E>
E Lookup(const std::map<std::string, E, std::less<>>& table, const std::string& text,
         const char* what) {
    auto it = table.find(text);
    if (it != table.end()) return it->second;
    GameDataManager::LogError(std::string("Invalid Store Data ") + what + ": " + text);
    return E{};
}

}  // namespace

Store Store::Read(const RecordReader& r) {
    using Tab = ShopSelectEnum;
    using Icon = ShopItemIcon;
    // Several texts may share a tab: "coins" and "chips" both open ChipsCoins. "none" is a known
    // text giving Tab::None, while an unlisted one such as "gems" is logged and gives ChipsCoins.
    static const std::map<std::string, Tab, std::less<>> TABS = {
        {"coins", Tab::ChipsCoins}, {"chips", Tab::ChipsCoins},      {"time_extenders", Tab::Time},
        {"powerups", Tab::Powers},  {"elite_powerups", Tab::Powers}, {"keys", Tab::Keys},
        {"none", Tab::None},
    };
    static const std::map<std::string, ShopItemCurrency, std::less<>> CURRENCIES = {
        {"iap", ShopItemCurrency::Cash},
        {"chips", ShopItemCurrency::Chips},
        {"coins", ShopItemCurrency::Coins},
    };
    static const std::map<std::string, Icon, std::less<>> ICONS = {
        {"shop_screen/shop_20_chips.png", Icon::Chips1Bucket},
        {"shop_screen/shop_40_chips.png", Icon::Chips2Bucket},
        {"shop_screen/chip_bag.png", Icon::Chips3Bag},
        {"shop_screen/shop_chest.png", Icon::Chips4Chest},
        {"shop_screen/coin1_icon.png", Icon::Coins1},
        {"shop_screen/coin2_icon.png", Icon::Coins2},
        {"shop_screen/coin3_icon.png", Icon::Coins3Bag},
        {"shop_screen/powers_icon.png", Icon::Powers},
        {"shop_screen/elite_powers_icon.png", Icon::ElitePowers},
        {"shop_screen/time_extender.png", Icon::Time},
        {"slots/keys_icon.png", Icon::Keys},
    };

    Store s;
    s.Amount = r.Int("amount");
    s.Category = r.Text("category");
    s.Currency = r.Text("currency");
    // Both prices are optional and fall back to 0, so an item need only state the one it uses.
    s.CurrencyAmount = r.Int("currency_amount", 0);
    s.Cost = r.Real("cost", 0);
    s.DisplayName = r.Text("display_name");
    s.Image = r.Text("image");
    s.Item = r.Text("item");
    s.StoreCategory = r.Text("store_category");
    // The original text stays in StoreCategory, so an unknown value can still be seen after the
    // enum has fallen back.
    s.CategoryEnum = Lookup(TABS, s.StoreCategory, "store_category");
    s.CurrencyEnum = Lookup(CURRENCIES, s.Currency, "currency");
    s.ImageEnum = Lookup(ICONS, s.Image, "image");
    return s;
}

}  // namespace Kestrix
