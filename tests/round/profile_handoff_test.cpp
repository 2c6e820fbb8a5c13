// The round and the profile: the header counters follow the profile, and the
// round's totals land in it once.
#include <gtest/gtest.h>

#include "backend/Global.h"
#include "profile/UserData.h"
#include "round/ItemCounterButton.h"
#include "support/RoundWorld.h"
#include "ui/PopupManager.h"

namespace Kestrix {
namespace {

using ProfileHandOff = Testing::RoundTest;

// Returns the amount on the first live subscriber of this kind. Subscribers whose reference no
// longer resolves are skipped, and -1 means that no counter was found, so a missing counter can't
// pass for one that shows 0.
int CounterAmount(GameController::ItemCounterSelect kind) {
    for (auto& ref : GameController::Instance()->ItemCounterSubscribers) {
        if (ItemCounterButton* counter = ref.Get(); counter && counter->Kind == kind)
            return counter->Amount();
    }
    return -1;
}

// The chips and coins change after StartRound, so the counters must follow the profile during a
// round and not just copy it at the start. The Powers counter adds both kinds of power-up: 2
// normal + 1 elite = 3.
TEST_F(ProfileHandOff, TheHeaderCountersShowTheLoadedProfile) {
    UserData& profile = Global::CurrentUserData();
    profile.Load(ValueMap());
    profile.AddItem("normal_powerup", 2, false);
    profile.AddItem("elite_powerup", 1, false);
    StartRound(1);
    profile.AddChips(-3);
    profile.AddCoins(40);
    Step();
    EXPECT_EQ(CounterAmount(GameController::ItemCounterSelect::Chips), profile.GetChips());
    EXPECT_EQ(CounterAmount(GameController::ItemCounterSelect::Coins), profile.GetCoins());
    EXPECT_EQ(CounterAmount(GameController::ItemCounterSelect::Powers), 3);
}

TEST_F(ProfileHandOff, TheRoundsTotalsLandInTheProfileOnce) {
    SetRecords("Levels", {{"2",
                           {{"level", 2},
                            {"reward_type", "chips"},
                            {"reward_value", 5},
                            {"xp_delta", 1000},
                            {"xp_required", 1000}}}});
    UserData& profile = Global::CurrentUserData();
    profile.Load(ValueMap());
    // Taken after the load and before the round, so the checks below measure only what the round
    // adds, whatever a profile loaded from an empty map starts with.
    const int coins = profile.GetCoins(), keys = profile.GetItemCount("key");
    StartRound(1);
    Controller().AddCoins(9);
    Controller().IncrementStat("daub", 4);
    Controller().AddItem("key");
    Controller().FinishGame();
    // The second call must add nothing: coins rise by 9, not 18, and keys by 1, not 2.
    Controller().FinishGame();
    EXPECT_EQ(profile.GetCoins(), coins + 9);
    EXPECT_EQ(profile.GetGameStat("daub"), 4);
    EXPECT_EQ(profile.GetGameStat("coins_earned"), 9);
    EXPECT_EQ(profile.GetItemCount("key"), keys + 1);
}

TEST_F(ProfileHandOff, AcceptingTheEliteOfferOfTwoBingosGivesAnElitePowerUp) {
    SetRecords("Levels", {{"2",
                           {{"level", 2},
                            {"reward_type", "chips"},
                            {"reward_value", 5},
                            {"xp_delta", 1000},
                            {"xp_required", 1000}}}});
    UserData& profile = Global::CurrentUserData();
    profile.Load(ValueMap());
    StartRound(1);
    Controller().NumBingosClaimed = 2;
    Controller().FinishGame();
    ASSERT_EQ(PopupManager::QueuedPriority(PopupManager::PopupGroup::MAIN_MENU), 3);
    // Finishing the round only queues the offer; the flush is what brings up the dialog that the
    // next line needs.
    PopupManager::Flush(PopupManager::PopupGroup::MAIN_MENU);
    ASSERT_NE(game->dialogs.GetActiveDialog(), nullptr);
    // Counted with the dialog already up, so the +1 can come only from accepting it, not from
    // finishing the round.
    const int elite = profile.GetItemCount("elite_powerup");
    game->dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
    EXPECT_EQ(profile.GetItemCount("elite_powerup"), elite + 1);
    EXPECT_TRUE(profile.IsDirty()) << "marked for the save that follows";
}

}  // namespace
}  // namespace Kestrix
