// The clock, penalties, time up, last chance, the end of a round and leaving it.
#include <gtest/gtest.h>

#include <ostream>

#include "backend/Global.h"
#include "profile/UserData.h"
#include "round/GameScreen.h"
#include "round/GameTimer.h"
#include "round/LastChanceNotification.h"
#include "support/RoundWorld.h"

namespace Kestrix::Testing {
namespace {

// 70 s is one minute and 10 s. A negative time, as a penalty near the end can leave, reads as
// 0:00.
TEST(GameTimerFormat, MinutesWithoutLeadingZeroAndTwoDigitSeconds) {
    const std::pair<int, const char*> cases[] = {
        {70, "1:10"}, {0, "0:00"}, {5, "0:05"}, {600, "10:00"}, {-3, "0:00"}};
    for (auto& [seconds, text] : cases) EXPECT_EQ(GameTimer::Format(seconds), text) << seconds;
}

// Runs rounds by stepping frames until a condition holds, so no test depends on how many frames a
// second has. RunDownTo stops at the first frame at or below the target and can end up to one
// frame lower.
class Clock : public RoundTest {
  protected:
    // Runs the clock down to `secondsLeft`.
    void RunDownTo(float secondsLeft) {
        while (Controller().ExactTimeLeft() > secondsLeft) Step();
    }
    // Playing also stops for a pause, so the round must have no dialog opening on the way.
    void RunToTimeUp() {
        while (Controller().IsPlaying()) Step();
    }
    UserData& Profile() { return Global::CurrentUserData(); }
    // Answers the last-chance banner with a real tap in the scene. The buttons are not enabled at
    // once, so it waits up to 60 frames for them. A failed ASSERT leaves this helper only; the
    // test goes on.
    void PressBanner(bool buy) {
        for (int i = 0; i < 60 && !(LastChanceNotification::Instance() &&
                                    LastChanceNotification::Instance()->ButtonsEnabled());
             ++i)
            Step();
        LastChanceNotification* banner = LastChanceNotification::Instance();
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(banner->ButtonsEnabled());
        Button* button = buy ? banner->BuyButton.Get() : banner->CloseButton.Get();
        ASSERT_TRUE(game->platform.scene.TapNode(button->GetNode()));
    }
};

TEST_F(Clock, TimeUpWithoutLastChanceFinishesOneSecondLaterExactlyOnce) {
    SetGlobal("last_chance_max_uses", 0);
    StartRound(1);
    Controller().AddCoins(7);
    RunToTimeUp();
    EXPECT_EQ(Controller().TimeLeft(), 0);
    EXPECT_EQ(LastChanceNotification::Instance(), nullptr);
    // 0.9 s is just short of the one-second delay, and the next second takes the clock well past
    // it.
    Advance(0.9f);
    EXPECT_FALSE(Controller().Finished);
    Advance(1.0f);
    EXPECT_TRUE(Controller().Finished);
    EXPECT_EQ(Controller().Ending().reason, GameController::RoundEnding::Reason::TimeUp);
    EXPECT_EQ(Controller().Ending().timeExtended, 0);
    // Three more seconds give a second hand-over its chance: it would make 14 coins and two games
    // played.
    Advance(3.0f);
    EXPECT_EQ(Profile().GetCoins(), 7) << "FinishGame hands over once";
    EXPECT_EQ(GameDataManager::GetSessionData<int32_t>("num_games_played", 0), 1);
}

TEST_F(Clock, LowTimeWarningPlaysOncePerSecondInTheLastFiveSeconds) {
    SetGlobal("last_chance_max_uses", 0);
    StartRound(1);
    RunDownTo(6.5f);
    // Starts above the last five seconds and drops earlier sounds, so the count covers the
    // warnings alone.
    game->platform.audio.ClearEffects();
    RunToTimeUp();
    int lowTime = 0;
    for (auto& effect : game->platform.audio.Effects()) lowTime += effect == "low_time";
    EXPECT_EQ(lowTime, 5);
    EXPECT_EQ(game->Screen().Timer->TimerText->text, "0:00");
}

TEST_F(Clock, PenaltyWithLessTimeLeftThanItCostsEndsPlayOnTheNextFrame) {
    StartRound(1);
    RunDownTo(3.0f);
    const int n = Current();
    // Puts the current ball's number on the card and leaves it undaubed, so that asking for the
    // next ball is a mistake. The penalty is 5 s and only 3 s are left.
    PutNumber(Card(0), 0, n);
    TapNextBall();
    EXPECT_TRUE(Controller().IsPlaying());
    // The penalty itself does not end play; the next frame finds the time used up and opens the
    // last chance.
    Step();
    EXPECT_FALSE(Controller().IsPlaying());
    EXPECT_TRUE(Controller().InLastChance());
}

// Content that gives a round no time: its clock never ticks down to 0, so the round is
// up at its first ball and ends as any round whose time is up.
TEST_F(Clock, ARoundGivenNoTimeIsUpAtOnceAndEnds) {
    // Both parts of the time are set to 0, since either one alone would still give the round a
    // clock.
    SetGlobal("game_time", 0);
    SetGlobal("extra_time_per_card", 0);
    SetGlobal("last_chance_max_uses", 0);
    StartRound(1);
    Step();
    EXPECT_EQ(game->Screen().ShownMessage(), "TIME'S UP!");
    Advance(1.5f);
    EXPECT_TRUE(Controller().Finished);
}

// freeze is the frozen time before the penalty, freezeAfter what is left of it, and clockLost the
// part that reaches the clock.
struct FreezeCase {
    const char* name;
    float freeze;
    float freezeAfter;
    float clockLost;
    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw
    // bytes.
    friend void PrintTo(const FreezeCase& c, std::ostream* os) { *os << c.name; }
};

class PenaltyDuringFreeze : public Clock, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(PenaltyDuringFreeze, EatsFreezeTimeFirst) {
    const FreezeCase& c = GetParam();
    StartRound(1);
    Controller().AddFreezeTime(c.freeze);
    const float elapsed = Controller().TimeElapsed();
    // Passing -1 costs the normal 5 s here. Ten frozen seconds absorb it and 5 remain. Two absorb
    // only 1.99, since 0.01 is kept, and the other 3.01 s come off the clock.
    Controller().PenalizeTime(-1);
    EXPECT_NEAR(Controller().FreezeTimeLeft(), c.freezeAfter, 1e-4);
    EXPECT_NEAR(Controller().TimeElapsed() - elapsed, c.clockLost, 1e-4);
    EXPECT_EQ(Controller().GetScoreMultiplier(), 1) << "a penalty always resets the multiplier";
    // The limit lies just above the 0.01 s that is kept, so that remainder must not look frozen.
    EXPECT_EQ(game->Screen().Timer->IsFrozenLook(), c.freezeAfter > 0.011f);
}

// The last argument turns the case name into the test's suffix, so the names have to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Freezes, PenaltyDuringFreeze,
                         ::testing::Values(FreezeCase{"LongFreeze", 10, 5, 0},
                                           FreezeCase{"ShortFreeze", 2, 0.01f, 3.01f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clock, FrozenTimeIsNotClockTime) {
    StartRound(1);
    Controller().AddFreezeTime(3);
    const float elapsed = Controller().TimeElapsed();
    // Two of the three frozen seconds: the clock stands still. The next two seconds use up the
    // third and then run the clock for one, with a tolerance for whole frames.
    Advance(2.0f);
    EXPECT_NEAR(Controller().TimeElapsed(), elapsed, 1e-4);
    Advance(2.0f);
    EXPECT_NEAR(Controller().TimeElapsed(), elapsed + 1.0f, 0.02f);
    EXPECT_FALSE(game->Screen().Timer->IsFrozenLook());
}

TEST_F(Clock, PenaltyLabelShowsThePenaltyAndGoesAway) {
    StartRound(1);
    TapBingo();  // nothing to claim: a penalty
    Step();
    Node* container = game->Screen().Timer->PenaltyContainer.Get();
    ASSERT_EQ(container->Children().size(), 1u);
    EXPECT_EQ(container->Children()[0]->GetComponent<Text>()->text, "-5");
    Advance(2.0f);
    EXPECT_TRUE(container->Children().empty());
}

TEST_F(Clock, TimeExtendersAddTwentyOneThenElevenSecondsThenTheRoundEnds) {
    // One more than the round allows, so the item left at the end shows that the limit ended the
    // round and not an empty stock.
    Profile().AddItem("time_extender", 3, false);
    StartRound(1);
    RunToTimeUp();
    PressBanner(true);
    // 70 s is the time of a round with one card. The first extender adds 21 s and the second 11 s.
    EXPECT_FLOAT_EQ(Controller().TotalTime(), 70 + 21);
    Advance(1.0f);
    EXPECT_TRUE(Controller().IsPlaying());
    RunToTimeUp();
    PressBanner(true);
    EXPECT_FLOAT_EQ(Controller().TotalTime(), 70 + 21 + 11);
    EXPECT_EQ(Profile().GetItemCount("time_extender"), 1);
    RunToTimeUp();
    Advance(0.5f);
    EXPECT_EQ(LastChanceNotification::Instance(), nullptr) << "two uses allowed per round";
    Advance(1.0f);
    EXPECT_TRUE(Controller().Finished);
    // The reason is LastChance only when an offer was made and not taken; here the third time-up
    // makes none.
    EXPECT_EQ(Controller().Ending().reason, GameController::RoundEnding::Reason::TimeUp)
        << "no last chance left to offer";
    EXPECT_FLOAT_EQ(Controller().Ending().timeExtended, 21 + 11);
}

TEST_F(Clock, DecliningTheLastChanceFinishesTheRound) {
    Profile().AddItem("time_extender", 1, false);
    StartRound(1);
    RunToTimeUp();
    PressBanner(false);
    Advance(1.0f);
    EXPECT_TRUE(Controller().Finished);
    EXPECT_EQ(Controller().Ending().reason, GameController::RoundEnding::Reason::LastChance);
    // Closing the banner does not use up the extender.
    EXPECT_EQ(Profile().GetItemCount("time_extender"), 1);
    EXPECT_EQ(LastChanceNotification::Instance(), nullptr);
}

TEST_F(Clock, LastChanceWindowRunningOutFinishesTheRound) {
    StartRound(1);
    RunToTimeUp();
    // The window is still open at 4.5 s and has run out by 6 s.
    Advance(4.5f);
    EXPECT_FALSE(Controller().Finished);
    Advance(1.5f);
    EXPECT_TRUE(Controller().Finished);
    EXPECT_EQ(Controller().Ending().reason, GameController::RoundEnding::Reason::LastChance);
}

TEST_F(Clock, FailedPurchaseLeavesTheWindowOpenWithItsCountdownStopped) {
    StartRound(1);
    RunToTimeUp();
    PressBanner(true);  // no extender owned: the store is asked and fails
    // Longer than the whole window, so the round is still open only because the purchase attempt
    // stopped the countdown. The player then has to close the banner.
    Advance(8.0f);
    EXPECT_FALSE(Controller().Finished);
    EXPECT_NE(LastChanceNotification::Instance(), nullptr);
    EXPECT_TRUE(log.Contains("[ToastNotification] Purchase (1_time_extenders) failed!"));
    EXPECT_EQ(game->dialogs.GetActiveDialog(), nullptr) << "the loading dialog closed";
    PressBanner(false);
    Advance(1.0f);
    EXPECT_TRUE(Controller().Finished);
}

TEST_F(Clock, MissingBannerTemplateStillFinishesTheRoundWhenTheWindowEnds) {
    // A template that gives null leaves no banner to press, so the end of the round must not
    // depend on one.
    game->platform.assets.RegisterTemplate(LastChanceNotification::TEMPLATE,
                                           [] { return nullptr; });
    StartRound(1);
    RunToTimeUp();
    Advance(6.0f);
    EXPECT_TRUE(Controller().Finished);
}

TEST_F(RoundTest, BlackingOutEveryCardEndsTheRoundAtOnceAsPerfect) {
    StartRound(2);
    for (BingoCard* card : Controller().AllCards()) {
        ClearPickups(*card);
        // Three bingos and then the blackout, which makes four claims for each card. Square 12 is
        // missing from the list because it is the free centre.
        for (int claim = 0; claim < 4; ++claim) {
            DaubWithoutTap(*card, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
            Controller().ClaimBingo(card);
        }
    }
    EXPECT_FALSE(Controller().Finished);
    // Taken before the frame that ends the round, hence the tolerance in the comparison below.
    const float left = Controller().TotalTime() - Controller().TimeElapsed();
    // Completing the last card does not end the round inside the claim; the next frame sees that
    // no card is left open.
    Step();
    EXPECT_TRUE(Controller().Finished);
    EXPECT_EQ(Controller().Ending().reason, GameController::RoundEnding::Reason::Perfect);
    EXPECT_NEAR(Controller().Ending().timeLeft, left, 0.1f);
    // The statistic's name carries the number of cards, here 2.
    EXPECT_EQ(Global::CurrentUserData().GetGameStat("perfect_2"), 1);
    EXPECT_EQ(Global::CurrentUserData().GetGameStat("blackouts"), 2);
    Advance(0.1f);
    EXPECT_EQ(game->Screen().ShownMessage(), "Perfect");
}

TEST_F(RoundTest, LeavingThroughTheExitDialogHandsNothingToTheProfile) {
    StartRound(1);
    Controller().AddXp(50);
    Controller().AddItem("key");
    ASSERT_TRUE(
        game->platform.scene.TapNode(*game->Screen().GetNode().FindDescendant("HomeButton")));
    // Play has to stop as soon as the question appears, before it is answered.
    EXPECT_FALSE(Controller().IsPlaying());
    auto dialog = game->dialogs.GetActiveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Type, DialogScreenType::MessageGameExit);
    game->dialogs.OnDialogButtonClick(KestrixButtonType::DialogDestructive);
    EXPECT_TRUE(Controller().Finished);
    // Gives a delayed hand-over time to run, so the zeros below mean that leaving discards the xp
    // and the key for good.
    Advance(3.0f);
    EXPECT_EQ(Global::CurrentUserData().GetXp(), 0);
    EXPECT_EQ(Global::CurrentUserData().GetItemCount("key"), 0);
    EXPECT_EQ(Controller().ActiveCards(), 0);
}

TEST_F(RoundTest, CancellingTheExitDialogResumesTheRound) {
    StartRound(1);
    game->platform.scene.TapNode(*game->Screen().GetNode().FindDescendant("HomeButton"));
    // Cancelling closes the dialog and resumes play in the same call.
    game->dialogs.OnDialogButtonClick(KestrixButtonType::DialogCancel);
    EXPECT_TRUE(Controller().IsPlaying());
    EXPECT_EQ(game->dialogs.OpenCount(), 0u);
}

TEST_F(RoundTest, GoingToTheBackgroundPausesUntilThePauseDialogIsAccepted) {
    StartRound(1);
    // No matching call with false follows: accepting the dialog is enough to resume, and until
    // then the clock stands still.
    Controller().OnApplicationPause(true);
    const float elapsed = Controller().TimeElapsed();
    Advance(2.0f);
    EXPECT_FLOAT_EQ(Controller().TimeElapsed(), elapsed);
    ASSERT_NE(game->dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game->dialogs.GetActiveDialog()->Type, DialogScreenType::GamePaused);
    game->dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
    Advance(1.0f);
    EXPECT_GT(Controller().TimeElapsed(), elapsed);
}

}  // namespace
}  // namespace Kestrix::Testing
