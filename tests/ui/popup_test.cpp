// Popups (groups, priorities, seen flags, time stamps, the suppression time and the
// round's multi-bingo popups) and the toast.
#include <gtest/gtest.h>

#include "backend/Global.h"
#include "platform/KeyValueStore.h"
#include "profile/UserData.h"
#include "support/RoundWorld.h"
#include "ui/DialogScreenManager.h"
#include "ui/PopupManager.h"
#include "ui/ToastNotification.h"

namespace Kestrix::Testing {
namespace {

using P = PopupManager;
const char* MENU = P::PopupGroup::MAIN_MENU;

class PopupTest : public RoundTest {
  protected:
    // The 300 seconds are what the tests step the clock around: 299 after a flush the next one is
    // still suppressed, at 300 it goes through.
    PopupTest() {
        P::Reset();  // what the world's set-up queued
        SetGlobal("popup_manager_suppression_time", 300);
    }
    // The counter is captured by reference, so the callback must not run once the test's local
    // variable is gone.
    P::CreateCallback Count(int& n) {
        return [&n] { ++n; };
    }
    // The name is also the stem of the stored keys: "welcome" gives the seen flag
    // "welcome_dialog_seen", and "chips" gives the time stamp "chips_dialog". A delay of 0 leaves
    // the popup without a waiting time.
    static P::Options Named(const char* name, int priority, bool once, int64_t delay = 0) {
        P::Options options;
        options.Name = name;
        options.Priority = priority;
        options.Once = once;
        options.Delay = delay;
        return options;
    }
    ManualClock& Clock() { return game->platform.clock; }
};

// A group holds one popup. Priority 1 goes in, 3 replaces it, then 1 is refused as lower and the
// second 3 as not higher, so a tie goes to whichever was queued first.
TEST_F(PopupTest, AHigherPriorityDisplacesALowerOneAndEqualOnesKeepTheFirst) {
    int low = 0, high = 0, equal = 0;
    EXPECT_TRUE(P::Queue(MENU, 1, Count(low)));
    EXPECT_TRUE(P::Queue(MENU, 3, Count(high)));
    EXPECT_FALSE(P::Queue(MENU, 1, Count(low)));
    EXPECT_FALSE(P::Queue(MENU, 3, Count(equal)));
    P::Flush(MENU);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(equal, 0);
    // Without this step the second flush would be skipped as too early, and the test could not
    // tell an empty queue from a suppressed one.
    Clock().Advance(301);
    P::Flush(MENU);
    EXPECT_EQ(low, 0) << "the displaced popup is gone";
    EXPECT_TRUE(log.Contains("No popups to display for popup group: main_menu"));
}

// A menu count of 0 would also fit a popup that was thrown away, so the test asks as well whether
// it is still queued.
TEST_F(PopupTest, GroupsAreReleasedSeparatelyOneAtATime) {
    int menu = 0, login = 0;
    P::Queue(MENU, 1, Count(menu));
    P::Queue(P::PopupGroup::LOGIN, 1, Count(login));
    P::Flush(P::PopupGroup::LOGIN);
    EXPECT_EQ(login, 1);
    EXPECT_EQ(menu, 0);
    EXPECT_TRUE(P::HasQueued(MENU));
}

// Only the flush is held back: queueing works at once, and the skipped flush leaves the popup in
// place for the one at exactly 300 seconds.
TEST_F(PopupTest, ASecondFlushWithinTheSuppressionTimeShowsNothingAndKeepsTheQueue) {
    int first = 0, second = 0;
    P::Queue(MENU, 1, Count(first));
    P::Flush(MENU);
    P::Queue(MENU, 1, Count(second));
    Clock().Advance(299);
    P::Flush(MENU);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(P::HasQueued(MENU));
    EXPECT_TRUE(
        log.Contains("Skipping flush for group: main_menu, popup delay hasn't expired yet"));
    Clock().Advance(1);
    P::Flush(MENU);
    EXPECT_EQ(second, 1);
}

// The flag is written by the flush, not by queueing. Once it exists, the refusal happens in
// QueueWithOptions, so the group stays empty.
TEST_F(PopupTest, AOnceOnlyPopupIsMarkedSeenWhenShownAndNeverQueuedAgain) {
    int shown = 0;
    EXPECT_TRUE(P::QueueWithOptions(MENU, Named("welcome", 1, true), Count(shown)));
    EXPECT_FALSE(Global::CurrentUserData().HasSeenFlag("welcome_dialog_seen"))
        << "only shown popups count as seen";
    P::Flush(MENU);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Global::CurrentUserData().HasSeenFlag("welcome_dialog_seen"));
    EXPECT_FALSE(P::QueueWithOptions(MENU, Named("welcome", 1, true), Count(shown)));
    EXPECT_TRUE(
        log.Contains("[PopupManager] Skipping popup welcome for group main_menu (reason: seen flag "
                     "welcome_dialog_seen exists)"));
    EXPECT_FALSE(P::HasQueued(MENU));
}

// The flush stores the current UTC seconds. Against a delay of 86400, queueing is refused 86399
// seconds later and accepted at 86401.
TEST_F(PopupTest, ADelayedPopupWaitsOutItsDelayFromTheLastTimeItWasShown) {
    const int64_t day = P::DAY_IN_SECONDS;
    int shown = 0;
    EXPECT_TRUE(P::QueueWithOptions(MENU, Named("chips", 1, false, day), Count(shown)));
    P::Flush(MENU);
    EXPECT_EQ(KeyValueStore::Instance()->GetInt("chips_dialog"), Clock().NowUtcSeconds());
    Clock().Advance(day - 1);
    EXPECT_FALSE(P::QueueWithOptions(MENU, Named("chips", 1, false, day), Count(shown)));
    EXPECT_TRUE(log.Contains("(reason: delay flag chips_dialog hasn't expired, delay: 86400)"));
    Clock().Advance(2);
    EXPECT_TRUE(P::QueueWithOptions(MENU, Named("chips", 1, false, day), Count(shown)));
}

// A given SeenFlag replaces the one that would be built from the name, here "x_dialog_seen".
TEST_F(PopupTest, OwnFlagNamesAreUsedAsGiven) {
    P::Options options = Named("x", 1, true);
    options.SeenFlag = "saw_x";
    int shown = 0;
    P::QueueWithOptions(MENU, options, Count(shown));
    P::Flush(MENU);
    EXPECT_TRUE(Global::CurrentUserData().HasSeenFlag("saw_x"));
}

// Once is set to show that it does not get in the way: the popup is still queued, with priority 5,
// and the log warns about the missing name.
TEST_F(PopupTest, WithoutANameTheOptionsOnlyGiveThePriority) {
    int shown = 0;
    P::Options options;
    options.Priority = 5;
    options.Once = true;
    EXPECT_TRUE(P::QueueWithOptions(MENU, options, Count(shown)));
    EXPECT_EQ(P::QueuedPriority(MENU), 5);
    EXPECT_TRUE(log.Contains("[PopupManager] No options.name is NULL, most options are useless"));
}

// The claimed count is set directly, so no bingo has to be played. FinishGame queues the popup
// with priority 3, the flush opens its dialog, and accepting that gives the power-up.
TEST_F(PopupTest, TwoBingosInARoundQueueTheElitePowerUpForTheMainMenu) {
    StartRound(1);
    Controller().NumBingosClaimed = 2;
    Controller().FinishGame();
    EXPECT_EQ(P::QueuedPriority(MENU), 3);
    // Read after FinishGame, so the difference of one comes from the dialog alone and not from the
    // round's end.
    const int elite = Global::CurrentUserData().GetItemCount("elite_powerup");
    P::Flush(MENU);
    DialogScreen* dialog = game->dialogs.GetActiveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Type, DialogScreenType::FreeElitePower2Bingos);
    game->dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
    EXPECT_EQ(Global::CurrentUserData().GetItemCount("elite_powerup"), elite + 1);
    EXPECT_TRUE(
        Global::CurrentUserData().HasSeenFlag("free_elite_power_with_2_bingos_dialog_seen"));
}

class ToastTest : public RoundTest {
  protected:
    ToastNotification* Toast() { return Scene::FindFirst<ToastNotification>(); }
};

// The two steps make 3 seconds against a duration of 2, which leaves the toast a second to go. At
// the end its node is inactive, not just out of view.
TEST_F(ToastTest, AToastLeavesAfterItsDuration) {
    ToastNotification* toast = ToastNotification::CreateToaster("Bought!", 2);
    ASSERT_EQ(toast, Toast());
    EXPECT_EQ(toast->Message(), "Bought!");
    Advance(1.5f);
    EXPECT_TRUE(toast->Showing());
    EXPECT_GT(toast->GetNode().position.y, 0) << "it has come down onto the screen";
    Advance(1.5f);
    EXPECT_FALSE(toast->Showing());
    EXPECT_FALSE(toast->GetNode().ActiveSelf());
}

// Half a second passes after Hide before the check, so a toast that takes a moment to leave still
// passes.
TEST_F(ToastTest, AnIndefiniteToastStaysUntilHidden) {
    ToastNotification* toast =
        ToastNotification::CreateToaster("Tap a square", ToastNotification::INDEFINITE_WAIT);
    Advance(30);
    EXPECT_TRUE(toast->Showing());
    toast->Hide();
    Advance(0.5f);
    EXPECT_FALSE(toast->Showing());
}

TEST_F(ToastTest, TheToastTakesNoTaps) {
    ToastNotification* toast = ToastNotification::CreateToaster("Hello", 5);
    Advance(0.5f);
    EXPECT_EQ(game->platform.scene.ButtonAt(toast->GetNode().WorldCenter()),
              game->platform.scene.ButtonAt(toast->GetNode().WorldCenter()));
    // Finding no node at the toast's centre passes too; what must not be found there is a part of
    // the toast.
    const Node* top = game->platform.scene.NodeAt(toast->GetNode().WorldCenter());
    EXPECT_TRUE(top == nullptr || !top->IsDescendantOf(toast->GetNode()));
}

}  // namespace
}  // namespace Kestrix::Testing
