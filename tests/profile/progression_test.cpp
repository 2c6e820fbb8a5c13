// Progression: the XP cap and levels, city unlocks, statistics and achievements,
// collections, rewards by name, pending unlocks, the upgrade bonus and the free
// spin's clock; and power-ups consumed through the record that was drawn.
#include <gtest/gtest.h>

#include <iostream>
#include <ostream>

#include "gamedata/GameDataManager.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "support/HeadlessWorld.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

using Unlocks = std::vector<UserData::Unlock>;

// The xp given is the total at which the level starts, not the step from the level before: 250
// means level 3 begins at 250 XP. Both XP fields get this number.
Json Level(int level, int xp, const char* reward, int value) {
    return {{"level", level},
            {"reward_type", reward},
            {"reward_value", value},
            {"xp_delta", xp},
            {"xp_required", xp}};
}

Json City(const char* name, int level) {
    return {{"card_cost", 2},       {"cards_number", 4},     {"city", name},
            {"description", ""},    {"friendly_name", name}, {"image_prefix", name},
            {"level_needed", level}};
}

// The achievement unlocks when the named statistic reaches the required amount. Rewards use the
// plural names that GiveReward takes, such as "spins".
Json Achievement(const char* id, const char* stat, int required, const char* reward, int value) {
    return {{"description", ""},     {"friendly_name", id},
            {"game_stat", stat},     {"icon", ""},
            {"icon_new", ""},        {"id", id},
            {"loc_key", id},         {"reward_type", reward},
            {"reward_value", value}, {"value_required", required}};
}

Json Item(const char* id, const char* collection, int index) {
    return {{"collection_id", collection},
            {"friendly_name", id},
            {"id", id},
            {"image", ""},
            {"in_chest", true},
            {"index", index}};
}

// The name is a field of its own, apart from the key the record is filed under, so the two can
// differ. Equal weights favour no record.
Json Powerup(const char* name, bool premium) {
    return {{"description", ""},  {"friendly_name", name}, {"icon", ""},    {"name", name},
            {"premium", premium}, {"weight", 1},           {"weight_2", 1}, {"weight_3", 1}};
}

// Levels 2, 3, 4 at 100, 250, 500 XP; cities at levels 1 and 3; an achievement on
// "daub" at 10; a collection of two items.
Json TestData() {
    // All sets start out empty, and only those the tests read are filled. Tests that need global
    // values replace "Globals" and load the data again.
    Json data = Json::object();
    for (const char* set :
         {"Globals", "Achievements", "Achievements2", "ChestItems", "Cities", "CitiesNew",
          "Collections", "CollectionsNew", "CollectionItems", "FirstNames", "Gifts", "LastNames",
          "Levels", "PowerupWeights", "Powerups", "SlotMachine", "SocialBotDetails", "Store"})
        data[set] = Json::object();
    data["Levels"]["2"] = Level(2, 100, "chips", 5);
    data["Levels"]["3"] = Level(3, 250, "coins", 50);
    data["Levels"]["4"] = Level(4, 500, "keys", 1);
    data["Cities"]["first"] = City("first", 1);
    data["Cities"]["second"] = City("second", 3);
    data["Achievements"]["tenner"] = Achievement("tenner", "daub", 10, "spins", 2);
    data["Collections"]["first"] = {{"description", ""},
                                    {"friendly_name", "First"},
                                    {"id", "first"},
                                    {"reward_type", "time_extenders"},
                                    {"reward_value", 3}};
    data["CollectionItems"]["first_a"] = Item("first_a", "first", 0);
    data["CollectionItems"]["first_b"] = Item("first_b", "first", 1);
    // A premium record whose key is not its name.
    data["Powerups"]["premium_key"] = Powerup("freeze_plus", true);
    data["Powerups"]["daub1"] = Powerup("daub1", false);
    // One first name and one last name leave a random name a single possible outcome, so it can be
    // compared exactly.
    data["FirstNames"]["1"] = {{"id", "1"}, {"name", "Ada"}};
    data["LastNames"]["1"] = {{"id", "1"}, {"name", "Byron"}};
    return data;
}

class Progression : public Testing::HeadlessWorldTest {
  protected:
    Progression() {
        // The game data has to be in place before the profile is loaded, since levels, cities and
        // rewards are read from it.
        GameDataManager::SetData(TestData());
        GameDataManager::GetData(nullptr);
        profile.Load(ValueMap());  // a loaded new player
        // Loading can leave unlocks and starting keys behind. Both are cleared, so the tests can
        // compare the whole list of unlocks and count keys from 0.
        profile.PendingUnlocks.clear();
        profile.AddItem("key", -profile.GetItemCount("key"), false);
    }
    ~Progression() override {
        // The log is printed for failing tests only, and before the reset.
        if (HasFailure())
            for (const auto& line : log.Lines()) std::cerr << line.text << "\n";
        ProcessState::ResetAll();
    }
    UserData profile;
};

TEST_F(Progression, TheCapStopsAtTheLevelThatUnlocksTheLastCity) {
    // The last city needs level 3 and level 4 would start at 500 XP, so the highest total allowed
    // is 499.
    EXPECT_EQ(UserData::GetMaxXP(), 499);
    const int32_t chips = profile.GetChips(), coins = profile.GetCoins();
    profile.AddXp(1000);
    EXPECT_EQ(profile.GetXp(), 499);
    EXPECT_EQ(profile.GetLevel(), 3);
    // One large gain passes two levels. Each is listed and rewarded in turn; level 4 is out of
    // reach, so its key is not given.
    EXPECT_EQ(profile.PendingUnlocks, (Unlocks{{"level", "2"}, {"level", "3"}}));
    EXPECT_EQ(profile.GetChips(), chips + 5) << "level 2's reward";
    EXPECT_EQ(profile.GetCoins(), coins + 50) << "level 3's reward";
    EXPECT_EQ(profile.GetGameStat("cities_unlocked"), 2) << "both cities, counted once";
    // At the cap further XP changes neither the level nor the count of cities.
    profile.AddXp(1000);
    EXPECT_EQ(profile.GetLevel(), 3);
    EXPECT_EQ(profile.GetGameStat("cities_unlocked"), 2);
}

TEST_F(Progression, LevelForXp) {
    struct Case {
        int32_t xp, level;
    };
    // Pairs on both sides of each threshold: 99 is still level 1 and 100 is level 2, 249 is still
    // level 2 and 250 is level 3. The last case is the cap.
    for (const Case& c :
         {Case{0, 1}, Case{99, 1}, Case{100, 2}, Case{249, 2}, Case{250, 3}, Case{499, 3}}) {
        EXPECT_EQ(profile.DetermineLevelForXp(c.xp), c.level) << c.xp << " XP";
    }
    // A profile that was never loaded answers 0, which is no real level, and logs it.
    UserData notLoaded;
    EXPECT_EQ(notLoaded.DetermineLevelForXp(300), 0);
    EXPECT_TRUE(log.Contains("determineLevelForXp: Data not loaded yet"));
}

TEST_F(Progression, CitiesUnlockByLevel) {
    EXPECT_EQ(profile.GetUnlockedCityCount(), 1);
    EXPECT_EQ(profile.GetLatestCityUnlocked(), "first");
    EXPECT_TRUE(profile.HasUnlockedCity("first"));
    EXPECT_FALSE(profile.HasUnlockedCity("second"));
    // 260 XP is past the 250 of level 3, the level the second city needs.
    profile.AddXp(260);
    EXPECT_EQ(profile.GetLatestCityUnlocked(), "second");
    EXPECT_TRUE(profile.HasUnlockedCity("second"));
}

TEST_F(Progression, AnAchievementUnlocksOnceWhenItsStatisticGetsThere) {
    profile.IncrementStat("daub", 9);
    EXPECT_FALSE(profile.HasUnlockedAchievement("tenner"));
    EXPECT_FLOAT_EQ(profile.AchievementProgress("tenner"), 9);
    // Goes from 9 to 12, past the required 10 without meeting it exactly, so the check has to be
    // "at least".
    profile.IncrementStat("daub", 3);
    EXPECT_TRUE(profile.HasUnlockedAchievement("tenner"));
    EXPECT_EQ(profile.GetItemCount("spin"), 2);
    profile.IncrementStat("daub", 5);
    EXPECT_EQ(profile.GetItemCount("spin"), 2) << "the reward is given once";
    EXPECT_EQ(profile.PendingUnlocks, (Unlocks{{"achievement", "tenner"}}));
    // Progress is the plain statistic, 9 + 3 + 5 = 17, and is not cut off at the required 10.
    EXPECT_FLOAT_EQ(profile.AchievementProgress("tenner"), 17);
}

TEST_F(Progression, ReadingAnAchievementLeavesTheProfileUnchanged) {
    // Stops the test if the profile is already dirty, because the last check would then say
    // nothing about reading.
    ASSERT_FALSE(profile.IsDirty());
    EXPECT_FALSE(profile.HasUnlockedAchievement("tenner"));
    EXPECT_FLOAT_EQ(profile.AchievementProgress("tenner"), 0);
    EXPECT_FALSE(profile.IsDirty()) << "an achievements list shown is no reason to save";
}

TEST_F(Progression, AnEmptyStatisticNameChangesNothing) {
    profile.IncrementStat("", 3);
    EXPECT_TRUE(log.Contains("[USER_DATA] Tried to increment undefined stat!"));
    EXPECT_TRUE(profile.Stats().empty());
}

TEST_F(Progression, TheLastMissingItemCompletesTheCollection) {
    profile.AddItem("first_a", 1, false);
    EXPECT_FALSE(profile.HasUnlockedCollection("first"));
    EXPECT_EQ(profile.GetNumCollectionItemsNeeded("first"), 1);
    profile.AddItem("first_b", 1, false);
    EXPECT_TRUE(profile.HasUnlockedCollection("first"));
    EXPECT_EQ(profile.GetItemCount("time_extender"), 3);
    // An unrelated item added afterwards must not pay the reward of the complete collection again.
    profile.AddItem("key", 1, false);
    EXPECT_EQ(profile.GetItemCount("time_extender"), 3) << "unlocked once";
    // The order counts: the item that completes the collection is listed before the collection
    // itself.
    EXPECT_EQ(profile.PendingUnlocks, (Unlocks{{"item_collected", "first_a"},
                                               {"item_collected", "first_b"},
                                               {"collection", "first"}}));
}

TEST_F(Progression, AnItemAlreadyHeldAddsAnUnlockOnlyWhenForced) {
    profile.AddItem("first_a", 1, false);
    // Removes the unlock from the first copy, so that what follows comes from the later ones
    // alone.
    profile.PendingUnlocks.clear();
    profile.AddItem("first_a", 1, false);
    EXPECT_TRUE(profile.PendingUnlocks.empty());
    // The last argument forces an unlock for an item that is already held.
    profile.AddItem("first_a", 1, true);
    EXPECT_EQ(profile.PendingUnlocks, (Unlocks{{"item_collected", "first_a"}}));
}

TEST_F(Progression, ACompleteCollectionStillGivesAnItem) {
    profile.AddItem("first_a", 1, false);
    profile.AddItem("first_b", 1, false);
    profile.PendingUnlocks.clear();
    const std::string given = profile.GiveCollectionItem("first");
    // Nothing is missing, so either item may be picked. It goes from one copy to two and is still
    // listed as an unlock, unlike a plain AddItem of a held item.
    EXPECT_TRUE(given == "first_a" || given == "first_b") << given;
    EXPECT_EQ(profile.GetItemCount(given), 2);
    EXPECT_EQ(profile.PendingUnlocks, (Unlocks{{"item_collected", given}}));
}

TEST_F(Progression, AGivenCollectionItemIsMarkedForItsSave) {
    ASSERT_FALSE(profile.IsDirty());
    profile.GiveCollectionItem("first");
    EXPECT_TRUE(profile.IsDirty()) << "a save of a clean profile sends nothing";
}

TEST_F(Progression, AMissingItemIsGivenFirst) {
    profile.AddItem("first_a", 1, false);
    // With first_a held, first_b is the only missing item, so the random choice has one possible
    // result.
    EXPECT_EQ(profile.GiveCollectionItem("first"), "first_b");
    EXPECT_EQ(profile.GetTotalCollectionItems("nowhere"), 0);
    EXPECT_TRUE(log.Contains("[USER_DATA] Invalid collection: nowhere"));
}

TEST_F(Progression, RewardsByName) {
    profile.GiveReward("coins", 7);
    profile.GiveReward("chips", 4);
    // A new player starts with 100 coins and 25 chips, so the rewards of 7 and 4 give 107 and 29.
    EXPECT_EQ(profile.GetCoins(), 107);
    EXPECT_EQ(profile.GetChips(), 29);
    // Reward names are plural and item ids singular, and "powerups" stands for the generic normal
    // item. The counts start at 0, which for keys is the fixture's doing.
    for (auto [type, item] :
         {std::pair{"powerups", "normal_powerup"}, std::pair{"elite_powerups", "elite_powerup"},
          std::pair{"keys", "key"}, std::pair{"spins", "spin"},
          std::pair{"time_extenders", "time_extender"}}) {
        profile.GiveReward(type, 3);
        EXPECT_EQ(profile.GetItemCount(item), 3) << type;
    }
    // Comparing all stored fields also catches a change in a field this test doesn't name. The
    // snapshot is taken after the rewards above, which did change the profile.
    const ValueMap before = profile.StoredFields();
    for (const char* nothing : {"xp", "chests", "none", "collection_item", "unknown"}) {
        profile.GiveReward(nothing, 50);
    }
    EXPECT_TRUE(profile.StoredFields() == before);
}

TEST_F(Progression, TheUpgradeBonusIsPaidOnceToAnOlderVersion) {
    Json data = TestData();
    data["Globals"] = {{"upgrade_chip_bonus", {{"value", 20}}}};
    // Setting the data is not enough: the globals are read again by the next call, and both come
    // before the profile is loaded.
    GameDataManager::SetData(data);
    GameDataManager::GetGlobalsData();
    ValueMap stored;
    // One below the current 55, so the bonus of 20 is due. Paying it stores 55, which is why the
    // second call returns false and adds no chips.
    stored.Set("chipBonusVersion", 54);
    profile.Load(stored);
    const int32_t chips = profile.GetChips();
    EXPECT_TRUE(profile.ConditionallyAwardUpgradeBonus());
    EXPECT_EQ(profile.GetChips(), chips + 20);
    EXPECT_EQ(profile.GetChipBonusVersion(), 55);
    EXPECT_FALSE(profile.ConditionallyAwardUpgradeBonus());
    EXPECT_EQ(profile.GetChips(), chips + 20);

    UserData fresh;
    // Without a stored version the profile starts at 55, the current one, so no bonus is due and
    // the chips stay at the default 25.
    fresh.Load(ValueMap());
    EXPECT_FALSE(fresh.ConditionallyAwardUpgradeBonus()) << "a new profile gets no bonus";
    EXPECT_EQ(fresh.GetChipBonusVersion(), 55);
    EXPECT_EQ(fresh.GetChips(), 25);
}

TEST_F(Progression, AFreeSpinClockNeverStampedStartsNow) {
    Json data = TestData();
    data["Globals"] = {{"regen_seconds", {{"value", 600}}}};
    GameDataManager::SetData(data);
    GameDataManager::GetGlobalsData();
    ValueMap stored;
    // Zero stands for a clock that was never stamped. Read as a real time it would make the spin
    // ready at once.
    stored.Set("lastRegenTime", 0);
    profile.Load(stored);
    // Larger than 2147483647, the highest signed 32-bit number, so a time narrowed to 32 bits on
    // its way would fail the check.
    platform.clock.Set(int64_t{2200000000});
    // This question has an effect: it stamps the current time, and the wait of 600 seconds starts
    // from there.
    EXPECT_FALSE(profile.IsRegenReady());
    EXPECT_EQ(profile.GetLastRegenTime(), int64_t{2200000000});
    platform.clock.Advance(600);
    EXPECT_TRUE(profile.IsRegenReady());
    profile.ClaimRegenReward();
    EXPECT_EQ(profile.GetItemCount("spin"), 1);
    // Claiming restarts the wait from the time of the claim: 600 seconds passed before it and 600
    // more follow, 1200 after the first stamp.
    EXPECT_EQ(profile.GetNextRegenTime(), int64_t{2200000000} + 1200);
    EXPECT_TRUE(profile.IsDirty());
}

TEST_F(Progression, RewardTexts) {
    EXPECT_EQ(UserData::GetRewardString("coins", 5, ""), "coins") << "no texts: the key";
    Localization texts;
    // GetRewardString is static and isn't handed the texts, so it has to find these tables by
    // itself.
    texts.SetTables(
        "en",
        Localization::ParseTable(
            {{"items", {{"coins", "{count} coins"}, {"chips", "{count} chips in {context}"}}}}),
        std::nullopt);
    // The amount replaces {count}, and the last argument replaces {context} where a text has it.
    EXPECT_EQ(UserData::GetRewardString("coins", 5, ""), "5 coins");
    EXPECT_EQ(UserData::GetRewardString("chips", 2, "Paris"), "2 chips in Paris");
    EXPECT_EQ(UserData::GetRewardString("coins", 12500, ""), "12,500 coins")
        << "the amount grouped as the language writes numbers";
    // No value at all is different from the key returned above when no texts were loaded; callers
    // have to handle both.
    EXPECT_EQ(UserData::GetRewardString("keys", 1, ""), std::nullopt);
    EXPECT_TRUE(log.Contains("[USER_DATA] Error getting reward string: keys"));
}

TEST_F(Progression, ARandomNameIsAFirstAndALastName) {
    EXPECT_EQ(UserData::GenerateRandomName(), "Ada Byron");
}

// A premium record filed under another key than its name: firing it uses an elite
// item, not a normal one.
TEST_F(Progression, APremiumPowerUpIsConsumedThroughItsRecord) {
    // One generic item of each kind, so that the counts afterwards show which of them paid.
    profile.AddItem("normal_powerup", 1, false);
    profile.AddItem("elite_powerup", 1, false);
    const auto* record = GameDataManager::GetPowerups().Find("premium_key");
    ASSERT_NE(record, nullptr);
    // Find returns a pointer to the stored pointer, hence the two dereferences. The record itself
    // is passed, so its premium flag decides; its name "freeze_plus" is not a key in the table.
    profile.UsePowerup(**record);
    EXPECT_EQ(profile.GetItemCount("elite_powerup"), 0);
    EXPECT_EQ(profile.GetItemCount("normal_powerup"), 1);
}

}  // namespace
}  // namespace Kestrix
