/*
 * Runs the full static data parse over a small document and checks the loaded flags, log lines,
 * typed records and lookups. Each test has its own map made from FULL_DATA, changes a part of it
 * through Set() and Record(), and calls Parse() to hand it to GameDataManager. Faults have
 * different reach: a missing set or required field ends the parse, a value of the wrong kind ends
 * its own set, and a malformed set or record is passed over. The load callback runs in all of
 * these cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "backend/BuildSettings.h"
#include "base/ValueJson.h"
#include "gamedata/GameDataManager.h"
#include "support/HeadlessWorld.h"

namespace Kestrix {
namespace {

using Flag = GameDataLoadedFlag;

// One or two records of every data set, all valid.
const char* const FULL_DATA = R"({
  "Globals": {"max_bingos": {"value": 3}},
  "Achievements": {"a1": {"description": "d", "friendly_name": "F", "game_stat": "bingos", "icon": "i",
                          "icon_new": "n", "id": "a1", "loc_key": "k", "reward_type": "coins",
                          "reward_value": 10, "value_required": 5}},
  "Achievements2": {"a2": {"description": "d", "friendly_name": "F", "game_stat": "daubs", "icon": "i",
                           "icon_new": "n", "id": "a2", "loc_key": "k", "reward_type": "chips",
                           "reward_value": 2.5, "value_required": "7"}},
  "ChestItems": {"c1": {"id": "c1", "reward_type": "collection_item", "reward_value": 1, "weight": 1,
                        "weight_2": 0.5, "weight_3": "2"},
                 "c2": {"id": "c2", "reward_type": "xp", "reward_value": 50, "weight": 3, "weight_2": 3,
                        "weight_3": 3}},
  "Cities": {"paris": {"card_cost": 4, "cards_number": 8, "city": "paris", "description": "d",
                       "friendly_name": "Paris", "image_prefix": "p", "level_needed": 5},
             "rome": {"card_cost": 2, "cards_number": 4, "city": "rome", "description": "d",
                      "friendly_name": "Rome", "image_prefix": "r", "level_needed": 1, "active": 1,
                      "min_version": 55, "music": "rome_theme", "asset_version": 3}},
  "CitiesNew": {"oslo": {"card_cost": 3, "cards_number": 6, "city": "oslo", "description": "d",
                         "friendly_name": "Oslo", "image_prefix": "o", "level_needed": 3},
                "lima": {"active": 0},
                "kiev": {"min_version": 54}},
  "Collections": {"rome": {"description": "d", "friendly_name": "Roman", "id": "rome", "reward_type": "xp",
                           "reward_value": 100},
                  "lima": {"description": "d", "friendly_name": "L", "id": "lima", "reward_type": "xp",
                           "reward_value": 1}},
  "CollectionsNew": {"oslo": {"description": "d", "friendly_name": "Nordic", "id": "oslo",
                              "reward_type": "coins", "reward_value": 5}},
  "CollectionItems": {"rome_1": {"collection_id": "rome", "friendly_name": "Coin", "id": "rome_1",
                                 "image": "c.png", "in_chest": "true", "index": 1},
                      "stray": {"collection_id": "atlantis", "friendly_name": "S", "id": "stray",
                                "image": "s.png", "in_chest": 0, "index": 2}},
  "FirstNames": {"f1": {"id": "f1", "name": "Ada"}},
  "Gifts": {"g1": {"friendly_name": "G", "id": "g1", "image": "g.png", "reward_type": "coins", "reward_value": 5}},
  "LastNames": {"l1": {"id": "l1", "name": "Byron"}},
  "Levels": {"2": {"level": 2, "reward_type": "coins", "reward_value": 10, "xp_delta": 100, "xp_required": 100},
             "3": {"level": 3, "reward_type": "keys", "reward_value": 1, "xp_delta": 150, "xp_required": 250}},
  "PowerupWeights": {"w1": {"min_cards": 1, "weight_2_threshold": 0.5, "weight_3_threshold": 0.25, "max_cards": 8}},
  "Powerups": {"freeze": {"description": "d", "duration": 5, "friendly_name": "Freeze", "icon": "f.png",
                          "name": "freeze", "premium": false, "weight": 2, "weight_2": 3, "weight_3": 4},
               "daub1": {"description": "d", "friendly_name": "Daub", "icon": "d.png", "name": "daub1",
                         "premium": 1, "weight": 1, "weight_2": 1, "weight_3": 1}},
  "SlotMachine": {"s1": {"id": "s1", "reward_type": "chips", "reward_value": 5, "spin_again": false,
                         "symbol": "cherry", "weight": 1, "weight_2": 2, "weight_3": 3}},
  "SocialBotDetails": {"b1": {"id": "b1", "name": "Bot", "url": null}},
  "Store": {"st1": {"amount": 10, "category": "chips", "currency": "iap", "cost": 0.99,
                    "display_name": "10 chips", "image": "shop_screen/chip_bag.png", "item": "10_chips",
                    "store_category": "chips"},
            "st2": {"amount": 1, "category": "keys", "currency": "gems", "currency_amount": 30,
                    "display_name": "Key", "image": "slots/keys_icon.png", "item": "1_key",
                    "store_category": "keys"}}
})";

class StaticData : public Testing::HeadlessWorldTest {
  protected:
    // The parse result is used without a check, so FULL_DATA must stay valid JSON with an object
    // at the top.
    StaticData() : data(ParseJson(FULL_DATA)->AsMap()) {}

    // Parses `data`; true when the callback ran.
    bool Parse() {
        // The callback writes to a local, so true also means that it ran before GetData()
        // returned.
        bool called = false;
        GameDataManager::SetData(data);
        GameDataManager::GetData([&] { called = true; });
        return called;
    }
    // Returns a reference into `data`, so changes made through it reach the next Parse(). The name
    // must exist, because the result of Find() is dereferenced directly; the same goes for both
    // names given to Record().
    ValueMap& Set(const char* name) { return data.Find(name)->AsMap(); }
    ValueMap& Record(const char* set, const char* key) { return Set(set).Find(key)->AsMap(); }
    static bool Loaded(Flag flag) { return GameDataManager::IsDataLoaded(flag); }
    // The level of the first line holding `fragment`, if any.
    std::optional<LogLevel> LevelOf(std::string_view fragment) const {
        // Gives nullopt when no line matches, so a comparison with a level fails for a missing
        // line as well as for a wrong level.
        for (const auto& line : log.Lines()) {
            if (line.text.find(fragment) != std::string::npos) return line.level;
        }
        return std::nullopt;
    }

    ValueMap data;
};

// The full mask with the user data bit cleared: what a parse can reach by itself, since the
// profile is reported separately through NotifyLoaded().
constexpr int32_t ALL_BUT_USER_DATA =
    static_cast<int32_t>(Flag::EverythingLoaded) & ~static_cast<int32_t>(Flag::UserDataLoaded);

// The count of one matters: the user data is the only group reported as not loaded, at Info level,
// whereas a set that the parse should have loaded is reported as a Warning.
TEST_F(StaticData, CompleteParseLoadsEverySetButTheProfile) {
    EXPECT_TRUE(Parse());
    EXPECT_EQ(GameDataManager::LoadedGroups(), ALL_BUT_USER_DATA);
    EXPECT_EQ(log.Count("Data NOT Loaded"), 1);
    EXPECT_TRUE(log.Contains("[GameDataManager] Data NOT Loaded: UserDataLoaded"));
    EXPECT_EQ(LevelOf("Data NOT Loaded: UserDataLoaded"), LogLevel::Info) << "it comes at login";
    // FULL_DATA has 18 top-level sets, so adding or removing one changes this number.
    EXPECT_TRUE(log.Contains("[GameDataManager] Data Loaded, 18 items!"));
    EXPECT_EQ(GameDataManager::GetGlobal<int>("max_bingos"), 3);
    // One record comes from Achievements and one from Achievements2; both sets end up in one
    // collection.
    EXPECT_EQ(GameDataManager::GetAllAchievements().size(), 2u);
    EXPECT_EQ(GameDataManager::GetStore().size(), 2u);
}

// A key that is present with a null value counts as loaded but empty. The parse goes on, as the
// last names and the store show, which is the difference from an absent key in the next test.
TEST_F(StaticData, NullDataSetIsLoggedAndStillFlagged) {
    data.Set("Gifts", Value());
    EXPECT_TRUE(Parse());
    EXPECT_TRUE(log.Contains("ERROR: Error retreiving Gifts, not found</color>"));
    EXPECT_TRUE(Loaded(Flag::GiftsLoaded));
    EXPECT_TRUE(GameDataManager::GetGifts().empty());
    EXPECT_EQ(GameDataManager::GetLastNames().size(), 1u);
    EXPECT_TRUE(Loaded(Flag::StoreLoaded));
}

TEST_F(StaticData, MissingDataSetEndsTheParseButNotTheCallback) {
    data.Erase("Gifts");
    EXPECT_TRUE(Parse());
    EXPECT_TRUE(log.Contains(
        "Error loading Global Data AchievementsLoaded, ChestItemsLoaded, CitiesLoaded, "
        "CollectionsLoaded, CollectionItemsLoaded, FirstNamesLoaded, GlobalsLoaded: "
        "The given key 'Gifts' was not present in the dictionary."));
    // 63 is the six lowest bits and 32768 is one more, seven flags in all, as many as the log line
    // above names.
    EXPECT_EQ(GameDataManager::LoadedGroups(), 32768 | 63);
    EXPECT_TRUE(log.Contains("Data NOT Loaded: GiftsLoaded"));
    EXPECT_TRUE(log.Contains("Data NOT Loaded: StoreLoaded"));
    EXPECT_EQ(LevelOf("Data NOT Loaded: StoreLoaded"), LogLevel::Warning);
}

// An absent field is treated like an absent set: it ends the whole parse, and not just the set
// that it belongs to.
TEST_F(StaticData, RecordWithoutARequiredFieldEndsTheParse) {
    Record("Levels", "3").Erase("xp_delta");
    EXPECT_TRUE(Parse());
    EXPECT_TRUE(log.Contains("The given key 'xp_delta' was not present in the dictionary."));
    EXPECT_NE(GameDataManager::GetLevelById("2"), nullptr);  // the record before it stays
    // 255 is the eight lowest bits, two more than when Gifts is missing, because the parse got
    // further before it stopped.
    EXPECT_EQ(GameDataManager::LoadedGroups(), 32768 | 255);
}

TEST_F(StaticData, ValueOfTheWrongKindEndsThatDataSetOnly) {
    // A valid copy of c2 is added behind it as c3. If the reader merely skipped the bad record, c1
    // and c3 would give a size of 2; the expected 1 shows that reading the set stops at c2.
    ValueMap third = Record("ChestItems", "c2");
    third.Set("id", "c3");
    Set("ChestItems").Set("c3", Value(third));
    Record("ChestItems", "c2").Set("reward_value", Value(ValueMap{}));
    EXPECT_TRUE(Parse());
    EXPECT_TRUE(log.Contains("[GameDataManager] - EXCEPTION: Field 'reward_value' of record 'c2'"));
    EXPECT_EQ(GameDataManager::GetChestItems().size(), 1u);
    EXPECT_TRUE(Loaded(Flag::ChestItemsLoaded));
    // The fault costs records but no flags: ChestItems is flagged although it is incomplete, and
    // the sets after it load as usual.
    EXPECT_EQ(GameDataManager::LoadedGroups(), ALL_BUT_USER_DATA);
}

// "freeze" is the first record of its set, so nothing is kept, not even the valid "daub1" after
// it. Text as such is allowed where a number is expected: weight_3 "2" of c1 loads as 2.
TEST_F(StaticData, TextThatIsNoNumberEndsThatDataSetOnly) {
    Record("Powerups", "freeze").Set("weight", "heavy");
    EXPECT_TRUE(Parse());
    EXPECT_TRUE(GameDataManager::GetPowerups().empty());
    EXPECT_TRUE(Loaded(Flag::SlotMachinesLoaded));
}

// FirstNames is a list instead of a map, so the whole set is passed over. In LastNames one record
// is plain text and just that one is dropped, so l1 remains. Both sets still get their flags.
TEST_F(StaticData, MalformedSetsAndRecordsAreLoggedAndPassedOver) {
    data.Set("FirstNames", Value(ValueList{Value(1)}));
    Set("LastNames").Set("broken", Value("not a record"));
    EXPECT_TRUE(Parse());
    EXPECT_TRUE(log.Contains(
        "[GameDataManager] - GetTypedData FirstNames, expecting Dictionary<string, object>"));
    EXPECT_TRUE(
        log.Contains("[GameDataManager] - GetTypedData LastNames, expecting Dictionary<string, "
                     "object> for data elements"));
    EXPECT_EQ(GameDataManager::GetLastNames().size(), 1u);
    EXPECT_EQ(GameDataManager::LoadedGroups(), ALL_BUT_USER_DATA);
}

// Covers the lenient reads: numbers given as text, booleans given as "true", 0 or 1, a null url
// that reads as empty text, and optional fields that are absent, such as the duration of daub1 (0)
// and the music of paris (empty).
TEST_F(StaticData, FieldConversions) {
    ASSERT_TRUE(Parse());
    const Achievement* a2 = GameDataManager::GetAchievementById("a2");
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->RewardValue, 2);  // 2.5 rounds to even
    EXPECT_EQ(a2->ValueRequired, 7);
    EXPECT_EQ(a2->RewardTypeEnum, RewardItemType::Chips);
    EXPECT_TRUE(GameDataManager::GetCollectionItemById("rome_1")->InChest);
    EXPECT_FALSE(GameDataManager::GetCollectionItemById("stray")->InChest);
    EXPECT_FLOAT_EQ(GameDataManager::GetChestItems().Find("c1")->get()->Weight3, 2.0f);
    EXPECT_EQ(GameDataManager::GetChestItems().Find("c1")->get()->RewardTypeEnum,
              RewardItemType::CollectionItem);
    EXPECT_EQ(GameDataManager::GetSocialBotDetails()->Find("b1")->get()->Url, "");
    EXPECT_TRUE(GameDataManager::GetPowerupById("daub1")->Premium);
    EXPECT_FLOAT_EQ(GameDataManager::GetPowerupById("daub1")->Duration, 0.0f);
    EXPECT_FLOAT_EQ(GameDataManager::GetPowerupById("freeze")->Duration, 5.0f);
    const City& rome = GameDataManager::GetCityById("rome");
    EXPECT_EQ(rome.Music, "rome_theme");
    EXPECT_EQ(rome.AssetVersion, 3);
    EXPECT_EQ(GameDataManager::GetCityById("paris").Music, "");
}

// lima and kiev hold nothing but the field that shuts them out, and the parse still completes.
// Five records therefore leave three cities, rome, oslo and paris, which are numbered from 1 by
// level_needed across both city sets.
TEST_F(StaticData, CityGatesAndDisplayOrder) {
    ASSERT_TRUE(Parse());
    EXPECT_TRUE(log.Contains("[GameDataManager] - Skipped City: lima active flag is not set"));
    EXPECT_FALSE(log.Contains("kiev"));  // an old min_version is skipped silently
    EXPECT_EQ(GameDataManager::GetAllCities().size(), 3u);
    EXPECT_EQ(GameDataManager::GetCityById("rome").DisplayIndex, 1);   // level 1
    EXPECT_EQ(GameDataManager::GetCityById("oslo").DisplayIndex, 2);   // level 3
    EXPECT_EQ(GameDataManager::GetCityById("paris").DisplayIndex, 3);  // level 5
    EXPECT_EQ(GameDataManager::GetCityByDisplayIndex(1)->CityName, "rome");
    // With three cities, 4 is the first index past the end; it gives null and a log line.
    EXPECT_EQ(GameDataManager::GetCityByDisplayIndex(4), nullptr);
    EXPECT_TRUE(log.Contains("Invalid city display index: 4"));
    EXPECT_EQ(GameDataManager::GetCollectionById("lima"), nullptr);  // its city is inactive
    // GetCityById() returns a reference and cannot answer with null, so an unknown or skipped city
    // throws.
    EXPECT_THROW(GameDataManager::GetCityById("lima"), std::out_of_range);
}

// Both cities now need level 5. They get neighbouring places, 2 and 3, with the one from Cities
// first, so neither displaces the other in the display order.
TEST_F(StaticData, CitiesOfOneLevelBothKeepAPlace) {
    Record("CitiesNew", "oslo").Set("level_needed", 5);
    ASSERT_TRUE(Parse());
    EXPECT_EQ(GameDataManager::GetCityById("paris").DisplayIndex, 2);
    EXPECT_EQ(GameDataManager::GetCityById("oslo").DisplayIndex, 3);
    EXPECT_TRUE(log.Contains("Cities paris and oslo need the same level 5"));
}

TEST_F(StaticData, RepeatedKeyAcrossTwoSetsKeepsTheFirstRecord) {
    // A separate map, so the new name does not reach the record in Cities. The first record is
    // kept as it is; nothing is merged from the second.
    ValueMap copy = Record("Cities", "paris");
    copy.Set("friendly_name", "Other Paris");
    Set("CitiesNew").Set("paris", Value(copy));
    ASSERT_TRUE(Parse());
    EXPECT_EQ(GameDataManager::GetCityById("paris").FriendlyName, "Paris");
    EXPECT_TRUE(log.Contains("Duplicate City record paris ignored"));
}

// rome_1 is listed under its collection. "stray" names a collection that does not exist, which is
// logged, but the item itself is kept and can still be found by its id.
TEST_F(StaticData, CollectionItemsJoinTheirCollection) {
    ASSERT_TRUE(Parse());
    EXPECT_EQ(GameDataManager::GetCollectionById("rome")->Items.size(), 1u);
    EXPECT_NE(GameDataManager::GetCollectionItemById("stray"), nullptr);
    EXPECT_TRUE(
        log.Contains("[GameDataManager] - SetCollectionItemData, collection not found: atlantis"));
    EXPECT_EQ(GameDataManager::GetCollectionItemById("nothing"), nullptr);
    EXPECT_TRUE(log.Contains("[GameDataManager] Collection item id not found: nothing"));
}

TEST_F(StaticData, StoreDerivedFields) {
    ASSERT_TRUE(Parse());
    // Find() gives a pointer to the smart pointer that holds the record, hence the two
    // dereferences.
    const Store& st1 = **GameDataManager::GetStore().Find("st1");
    EXPECT_EQ(st1.CategoryEnum, Store::ShopSelectEnum::ChipsCoins);
    EXPECT_EQ(st1.CurrencyEnum, Store::ShopItemCurrency::Cash);
    EXPECT_EQ(st1.ImageEnum, Store::ShopItemIcon::Chips3Bag);
    EXPECT_FLOAT_EQ(st1.Cost, 0.99f);
    const Store& st2 = **GameDataManager::GetStore().Find("st2");
    EXPECT_EQ(st2.CategoryEnum, Store::ShopSelectEnum::Keys);
    EXPECT_EQ(st2.CurrencyEnum, Store::ShopItemCurrency::Cash);  // unknown: the first value
    EXPECT_EQ(st2.ImageEnum, Store::ShopItemIcon::Keys);
    EXPECT_EQ(st2.CurrencyAmount, 30);
    EXPECT_TRUE(log.Contains(
        "<color=#FF0000>[GameDataManager] ERROR: Invalid Store Data currency: gems</color>"));
    // The full id is the build's prefix followed by the item name; the bare name finds nothing.
    // Comparing addresses shows that the lookup returns the stored record itself and not a copy.
    EXPECT_EQ(GameDataManager::GetProductByFullId(std::string(BuildSettings::PRODUCT_ID_PREFIX) +
                                                  "1_key"),
              &st2);
    EXPECT_EQ(GameDataManager::GetProductByFullId("1_key"), nullptr);
}

// The text of the record is kept in RewardType, and only the derived enumeration falls back. Code
// that looks at RewardTypeEnum alone cannot tell this record from a real xp reward.
TEST_F(StaticData, UnknownRewardTypeReadsAsXpAfterALogLine) {
    ASSERT_TRUE(Parse());
    const Level* level = GameDataManager::GetLevelById("3");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->RewardType, "keys");
    EXPECT_EQ(level->RewardTypeEnum, RewardItemType::Xp);
    EXPECT_TRUE(log.Contains("ERROR: Invalid reward type: keys</color>"));
}

// The lookups differ before loading: the cities come back empty and the bot details null, each
// with a log line, the achievement lookup gives null without its "not found" line, and the powerup
// lookup reports an invalid id at once.
TEST_F(StaticData, LookupsBeforeLoadingLogAndGiveNothing) {
    EXPECT_TRUE(GameDataManager::GetAllCities().empty());
    EXPECT_TRUE(log.Contains("ERROR: Error getting Cities, data not loaded"));
    EXPECT_EQ(GameDataManager::GetSocialBotDetails(), nullptr);
    EXPECT_TRUE(log.Contains("Error getting SocialBotDetails, data not loaded"));
    EXPECT_EQ(GameDataManager::GetAchievementById("a1"), nullptr);
    // Has to be checked before Parse(), because the lookup of "zz" further down does write this
    // line.
    EXPECT_FALSE(log.Contains("Error achievement not found"));
    EXPECT_EQ(GameDataManager::GetPowerupById("x"), nullptr);
    EXPECT_TRUE(log.Contains("Invalid powerup id: x"));
    ASSERT_TRUE(Parse());
    EXPECT_EQ(GameDataManager::GetAchievementById("zz"), nullptr);
    EXPECT_TRUE(log.Contains("Error achievement not found: zz"));
    EXPECT_EQ(GameDataManager::GetLevelById("99"), nullptr);
    EXPECT_TRUE(log.Contains("Error level not found: 99"));
}

// Raw sets are held back until all flags are set. A complete parse still lacks the user data, so
// Gifts reads as empty until NotifyLoaded() adds the last flag.
TEST_F(StaticData, RawDataSetsNeedEverythingLoaded) {
    ASSERT_TRUE(Parse());
    EXPECT_TRUE(GameDataManager::GetDataSet("Gifts").empty());
    EXPECT_TRUE(log.Contains("ERROR: Static data not loaded!"));
    GameDataManager::NotifyLoaded(Flag::UserDataLoaded);
    EXPECT_EQ(GameDataManager::GetDataSet("Gifts").size(), 1u);
    EXPECT_TRUE(GameDataManager::GetDataSet("Nope").empty());
    EXPECT_TRUE(log.Contains("Config collection 'Nope' not found!"));
    data.Set("Odd", Value(ValueList{}));
    // The data is replaced without another parse. The flags stay set, so GetDataSet() looks into
    // the new map and reports that "Odd" is a list.
    GameDataManager::SetData(data);
    EXPECT_TRUE(GameDataManager::GetDataSet("Odd").empty());
    EXPECT_TRUE(
        log.Contains("Config collection 'Odd' is not a Dictionary<string, object>! (list)"));
    EXPECT_EQ(GameDataManager::GetValueById("Gifts", "g1")->AsMap().Find("image")->AsText(),
              "g.png");
    EXPECT_FALSE(GameDataManager::GetValueById("Gifts", "g9"));
    EXPECT_TRUE(log.Contains("GetValueById record not found for g9 in collection Gifts"));
}

// This vocabulary is separate from RewardItemType: "keys" is known here but not there, and
// "collection_item" the other way round. "none" is a known name with an empty icon, while an
// unknown name gives null, so the result needs a check before Icon is read.
TEST(RewardTypesVocabulary, NamesAndIcons) {
    EXPECT_EQ(RewardTypes::ALL.size(), 10u);
    EXPECT_STREQ(RewardTypes::FromName("keys")->Icon, "slots/keys_icon.png");
    EXPECT_STREQ(RewardTypes::FromName("none")->Icon, "");
    EXPECT_EQ(RewardTypes::FromName("collection_item"), nullptr);
}

}  // namespace
}  // namespace Kestrix
