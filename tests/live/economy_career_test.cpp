// A career's chips against the real backend: spins when free spins are there, and a player
// out of chips comes back through the slot machine (waiting for its free spins when nothing
// else helps) or through the shop's chips bought with coins — never with real money.
#include <gtest/gtest.h>

#include <iostream>

#include "LiveBackend.h"
#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "tutorial/Tutorial.h"

namespace Kestrix {
namespace {

using Testing::LiveBackend;

class EconomyCareerTest : public ::testing::Test {
  protected:
    EconomyCareerTest() { Log::SetSink(&log); }
    ~EconomyCareerTest() override {
        if (HasFailure()) {
            for (const auto& line : log.Lines()) std::cerr << line.text << "\n";
        }
        ProcessState::ResetAll();
    }
    // The logged-in player, past the tutorial, with `chips` chips, `coins` coins and no
    // spins, saved.
    static void Hold(Career& career, int chips, int coins) {
        UserData& profile = Global::CurrentUserData();
        profile.SetSeenFlag(Tutorial::FINISHED_FLAG);
        profile.AddChips(chips - profile.GetChips());
        profile.AddCoins(coins - profile.GetCoins());
        profile.RemoveItem("spin", profile.GetItemCount("spin"));
        profile.Save();
        std::string error;
        ASSERT_TRUE(career.RunUntil([] { return Career::TransactionsIdle(); }, error)) << error;
    }
    MemoryLogSink log;
};

TEST_F(EconomyCareerTest, ACareerOutOfChipsAndCoinsRecoversThroughFreeSpins) {
    LiveBackend backend;
    Career career(backend.CareerOptions("economy-broke"));
    std::string error;
    ASSERT_TRUE(career.Login(error)) << error;
    Hold(career, 0, 0);

    int spins = 0;
    for (int round = 1; round <= 3; ++round) {
        auto line = career.PlayRound(error);
        ASSERT_TRUE(line) << "round " << round << ": " << error;
        const auto& economy = (*line)["economy"];
        EXPECT_TRUE(economy["bought"].empty()) << "nothing to buy with";
        spins += economy["spins"].get<int>();
        Hold(career, 0, 0);
    }
    EXPECT_GE(spins, 3) << "at least one spin a round";
    EXPECT_GE(career.WaitedSeconds(), 2 * GameDataManager::GetGlobal<int64_t>("regen_seconds"))
        << "a free spin is waited for, one regeneration at a time";
    EXPECT_EQ(Global::CurrentUserData().GetGameStat("lifetime_spend"), 0) << "no test purchase";
}

TEST_F(EconomyCareerTest, CoinsBuyChipsWhenNoSpinIsThereAndReadySpinsAreSpunFirst) {
    LiveBackend backend;
    Career career(backend.CareerOptions("economy-coins"));
    std::string error;
    ASSERT_TRUE(career.Login(error)) << error;
    Hold(career, 0, 1000);
    auto line = career.PlayRound(error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ((*line)["economy"]["spins"], 0);
    EXPECT_EQ((*line)["economy"]["waited_seconds"], 0);
    EXPECT_EQ((*line)["economy"]["bought"], nlohmann::ordered_json::array({"chips_20_for_coins"}));

    Global::CurrentUserData().AddItem("spin", 2, false);
    line = career.PlayRound(error);
    ASSERT_TRUE(line) << error;
    EXPECT_GE((*line)["economy"]["spins"].get<int>(), 2) << "held spins are spun before a round";
    EXPECT_EQ(Global::CurrentUserData().GetItemCount("spin"), 0);
}

}  // namespace
}  // namespace Kestrix
