#pragma once
// Store: one shop item (data set "Store").
#include <cstdint>
#include <string>

#include "gamedata/RecordReader.h"

namespace Kestrix {

struct Store {
    // Shop tab.
    enum class ShopSelectEnum : int32_t {
        ChipsCoins = 0,
        Time = 1,
        Powers = 2,
        Keys = 3,
        None = 4
    };
    enum class ShopItemCurrency : int32_t { Cash = 0, Chips = 1, Coins = 2 };
    enum class ShopItemIcon : int32_t {
        Chips1Bucket = 0,
        Chips2Bucket = 1,
        Chips3Bag = 2,
        Chips4Chest = 3,
        Coins1 = 4,
        Coins2 = 5,
        Coins3Bag = 6,
        Powers = 7,
        ElitePowers = 8,
        Time = 9,
        Keys = 10,
    };

    int32_t Amount = 0;          // quantity granted
    std::string Category;        // reward-type name of what is granted
    std::string Currency;        // "iap", "coins" or "chips"
    int32_t CurrencyAmount = 0;  // price in coins or chips
    float Cost = 0;              // price in real money
    std::string DisplayName;
    std::string Image;
    std::string Item;           // product key
    std::string StoreCategory;  // shop tab, a reward-type name
    ShopSelectEnum CategoryEnum = ShopSelectEnum::ChipsCoins;
    ShopItemCurrency CurrencyEnum = ShopItemCurrency::Cash;
    ShopItemIcon ImageEnum = ShopItemIcon::Chips1Bucket;

    // Reads the record; a category, currency or image it does not know keeps the
    // first value of its enumeration after an error line.
    static Store Read(const RecordReader& r);
};

}  // namespace Kestrix
