// The profile's power-ups: counts, the draw and consumption, first-time items.
#include <gtest/gtest.h>

#include <map>

#include "gamedata/GameDataManager.h"
#include "platform/ProcessState.h"
#include "platform/Random.h"
#include "profile/Preferences.h"
#include "profile/UserData.h"
#include "support/HeadlessWorld.h"

namespace Kestrix {
namespace {

// Each test starts from an empty profile and the game's own data file, so expected amounts and
// shares are mostly read from the loaded records instead of being written out here.
class ProfilePowerups : public Testing::HeadlessWorldTest {
  protected:
    ProfilePowerups() {
        const std::string path = std::string(KESTRIX_SOURCE_DIR) + "/content/static_data.json";
        // EXPECT and not ASSERT, because the ASSERT macros return from the function and can't be
        // used in a constructor.
        EXPECT_TRUE(GameDataManager::LoadFromFile(path, nullptr));
    }
    ~ProfilePowerups() override { ProcessState::ResetAll(); }
    UserData profile;
};

TEST_F(ProfilePowerups, GenericItemsCountTowardsNormalAndElite) {
    profile.AddItem("normal_powerup", 3, false);
    profile.AddItem("elite_powerup", 1, false);
    // The argument asks for elite power-ups only. Without it both kinds count, 3 + 1 = 4. Below,
    // two of a premium record and one normal raise the totals to 4 + 3 = 7 and 1 + 2 = 3.
    EXPECT_EQ(profile.GetNumPowerups(false), 4);
    EXPECT_EQ(profile.GetNumPowerups(true), 1);
    profile.AddItem("daub4", 2, false);  // a premium record
    profile.AddItem("daub1", 1, false);
    EXPECT_EQ(profile.GetNumPowerups(false), 7);
    EXPECT_EQ(profile.GetNumPowerups(true), 3);
}

TEST_F(ProfilePowerups, OwnedSpecificPowerUpsAreDrawnWhateverTheWeights) {
    profile.AddItem("spotlight", 2, false);
    profile.AddItem("normal_powerup", 5, false);
    // Generic items come into play only when no specific power-up is held. A draw takes nothing
    // away, so the same two items answer all the rounds.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(profile.GetRandomPowerup("weight_3"), "spotlight");
}

TEST_F(ProfilePowerups, OwnedPowerUpsAreDrawnByTheirCounts) {
    // The fixed seed makes the run repeatable. Counts of 3 and 1 give daub2 a share of 3 / 4, and
    // over 20000 draws the tolerance is about five standard deviations.
    Random::InitState(77);
    profile.AddItem("daub2", 3, false);
    profile.AddItem("freeze", 1, false);
    std::map<std::string, int> drawn;
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) ++drawn[profile.GetRandomPowerup("weight")];
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_NEAR(drawn["daub2"] / float(draws), 0.75f, 0.015f);
}

TEST_F(ProfilePowerups, NothingToPayWithDrawsNothing) {
    EXPECT_EQ(profile.GetRandomPowerup("weight"), "");
}

TEST_F(ProfilePowerups, EliteItemsOnlyDrawPremiumRecords) {
    profile.AddItem("elite_powerup", 1, false);
    for (int i = 0; i < 50; ++i) {
        const Powerup* record = GameDataManager::GetPowerupById(profile.GetRandomPowerup("weight"));
        // An assertion that stops the test, since the record is dereferenced on the next line.
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->Premium) << record->Name;
    }
}

TEST_F(ProfilePowerups, DrawFollowsTheColumnsWeights) {
    Random::InitState(2024);
    profile.AddItem("normal_powerup", 1, false);
    std::map<std::string, int> drawn;
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) ++drawn[profile.GetRandomPowerup("weight_2")];
    // The expected share is a record's weight over the sum of the non-premium weights. Premium
    // records expect 0 because only a normal item is there to pay.
    float total = 0;
    for (auto& [name, record] : GameDataManager::GetPowerups()) {
        if (!record->Premium) total += static_cast<int>(record->Weight2);
    }
    for (auto& [name, record] : GameDataManager::GetPowerups()) {
        const float expected = record->Premium ? 0 : static_cast<int>(record->Weight2) / total;
        // Indexing the map adds a zero for a name that was never drawn, so such a record is
        // compared as a share of 0.
        EXPECT_NEAR(drawn[record->Name] / float(draws), expected, 0.015f) << record->Name;
    }
}

TEST_F(ProfilePowerups, FiringConsumesTheSpecificItemFirstThenAGenericOne) {
    profile.AddItem("daub2", 1, false);
    profile.AddItem("normal_powerup", 1, false);
    // The first use takes the one daub2 and leaves the generic item alone. The second finds no
    // daub2 left and takes the generic one.
    profile.UsePowerup(*GameDataManager::GetPowerupById("daub2"));
    EXPECT_EQ(profile.GetItemCount("daub2"), 0);
    EXPECT_EQ(profile.GetItemCount("normal_powerup"), 1);
    profile.UsePowerup(*GameDataManager::GetPowerupById("daub2"));
    EXPECT_EQ(profile.GetItemCount("normal_powerup"), 0);
    profile.UsePowerup(*GameDataManager::GetPowerupById(
        "daub4"));  // premium, with no elite item held: nothing to remove
    EXPECT_EQ(profile.GetNumPowerups(false), 0);
}

TEST_F(ProfilePowerups, UnknownNameIsLoggedAndReadsAsDaub1) {
    EXPECT_EQ(UserData::GetPowerupEnum("give_chest"), PowerUpType::GiveChest);
    EXPECT_EQ(UserData::GetPowerupEnum("mystery"), PowerUpType::Daub1);
    EXPECT_TRUE(log.Contains("[USER_DATA] Invalid powerup string: mystery"));
}

TEST_F(ProfilePowerups, DeveloperSwitchesForceTheDraw) {
    profile.AddItem("normal_powerup", 1, false);
    Preferences::SetPref("spotlightPowerup", true);
    EXPECT_EQ(profile.GetRandomPowerup("weight"), "spotlight");
    Preferences::SetPref("spotlightPowerup", false);
    Preferences::SetPref("doubleCoinPowerup", true);
    EXPECT_EQ(profile.GetRandomPowerup("weight"), "double_coins");
    // With this switch the draws alternate, and the profile remembers whose turn it is. The check
    // above used the first turn, so each round begins with the other kind and ends with
    // double_coins.
    for (int i = 0; i < 20; ++i) {
        const std::string second = profile.GetRandomPowerup("weight");
        EXPECT_TRUE(second != "double_coins" && second != "daub1" && second != "daub2") << second;
        EXPECT_EQ(profile.GetRandomPowerup("weight"), "double_coins");
    }
}

TEST_F(ProfilePowerups, NewPlayerGetsTheDefaultsAndTheFirstTimeItemsOnce) {
    profile.SetDefaultData();
    EXPECT_EQ(profile.GetCoins(), 100);
    EXPECT_EQ(profile.GetChips(), 25);
    EXPECT_EQ(profile.GetItemCount("key"), GameDataManager::GetGlobal<int32_t>("starting_keys"));
    profile.ConditionallyAddFirstTimeItems();
    // The second call must add nothing. The counts below equal a single grant, and the "installed"
    // flag records that it was made.
    profile.ConditionallyAddFirstTimeItems();
    EXPECT_EQ(profile.GetItemCount("normal_powerup"),
              GameDataManager::GetGlobal<int32_t>("starting_powerups"));
    EXPECT_EQ(profile.GetItemCount("elite_powerup"),
              GameDataManager::GetGlobal<int32_t>("starting_elite_powerups"));
    EXPECT_EQ(profile.GetItemCount("time_extender"),
              GameDataManager::GetGlobal<int32_t>("starting_time_extenders"));
    EXPECT_TRUE(profile.HasSeenFlag("installed"));
}

}  // namespace
}  // namespace Kestrix
