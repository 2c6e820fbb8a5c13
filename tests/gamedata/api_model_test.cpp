/*
 * Checks how text and JSON from the static data become typed API model values: enumeration readers
 * that fall back to Unknown, and one GameData read that binds records from several sets.
 */
#include <gtest/gtest.h>

#include "base/ValueJson.h"
#include "gamedata/ApiModel.h"

namespace Kestrix::Net::Api::Model {
namespace {

TEST(ApiModel, EnumerationsReadTheirTextsWithAFallback) {
    EXPECT_EQ(ReadItemType("elite_powerups"), ItemType::ElitePowerUp);
    EXPECT_EQ(ReadItemType("time_extenders"), ItemType::TimeExtender);
    EXPECT_EQ(ReadItemType("collection_item"), ItemType::CollectionItem);
    EXPECT_EQ(ReadItemType("spins"), ItemType::Unknown);
    EXPECT_EQ(ReadItemType("Coins"), ItemType::Unknown);
    EXPECT_EQ(ReadCurrencyType("iap"), CurrencyType::Iap);
    EXPECT_EQ(ReadCurrencyType("gems"), CurrencyType::Unknown);
    EXPECT_EQ(ReadDataObjectType("Blob"), DataObjectType::Blob);
    // Matching is exact, case included: "Blob" is known and "blob" is not.
    EXPECT_EQ(ReadDataObjectType("blob"), DataObjectType::Unknown);
}

TEST(ApiModel, TypedRecordsBindTheSameFields) {
    auto data = ParseJson(R"({
        "Cities": {"rome": {"city": "rome", "card_cost": 2, "level_needed": 4, "min_version": 50}},
        "CitiesNew": {"oslo": {"city": "oslo"}},
        "Store": {"k": {"item": "1_key", "display_name": "Key", "currency_amount": 30, "amount": 1,
                        "category": "keys", "currency": "coins", "store_category": "keys"}},
        "Powerups": {"freeze": {"name": "freeze", "duration": 5}}})");
    // The JSON names differ from the members: city fills Id, card_cost fills Cost, and in the
    // store currency_amount 30 becomes Cost.
    const GameData game = GameData::Read(data->AsMap());
    const City& rome = **game.Cities.Find("rome");
    EXPECT_EQ(rome.Id, "rome");
    EXPECT_EQ(rome.Cost, 2);
    EXPECT_EQ(rome.LevelRequired, 4);
    // The rome record has no active field, so the 1 is the default.
    EXPECT_EQ(rome.Active, 1);
    EXPECT_EQ(rome.MinVersion, 50);
    // An absent min_version stays empty instead of reading as 0. The record comes from CitiesNew
    // yet is found in Cities.
    EXPECT_FALSE((*game.Cities.Find("oslo"))->MinVersion);
    const StoreItem& key = **game.Store.Find("k");
    EXPECT_EQ(key.Id, "1_key");
    EXPECT_EQ(key.Name, "Key");
    EXPECT_EQ(key.Cost, 30);
    EXPECT_EQ(key.Category, ItemType::Key);
    EXPECT_EQ(key.Currency, CurrencyType::Coin);
    EXPECT_FLOAT_EQ((*game.Powerups.Find("freeze"))->Duration, 5.0f);
    EXPECT_TRUE(game.Levels.empty());
}

}  // namespace
}  // namespace Kestrix::Net::Api::Model
