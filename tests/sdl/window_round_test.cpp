// The window's round, headless: keys pressing the round's buttons, the back key,
// the dialogs, the end of a round and the demo player.
#include <gtest/gtest.h>

#include "app/window/DemoPlayer.h"
#include "app/window/RoundKeys.h"
#include "autoplay/HeadlessGame.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "round/BingoCardControls.h"
#include "social/Game.h"
#include "ui/SocialVsScreen.h"

namespace Kestrix {
namespace {

// Plays rounds on a headless game and checks what the window's keys, the back key, dialog buttons
// and the demo do to them. The fixture builds the game, subscribes to its controller's two events
// and records them in `called` and `penalized`, which the tests read after sending keys through
// RoundKeys or taps through the scene. Game time moves only when a test calls Step or Advance,
// directly or through a helper. The tests share process-wide state such as the current user's
// profile, so the destructor resets it for the next one.
class WindowRoundTest : public ::testing::Test {
  protected:
    explicit WindowRoundTest(bool tablet = false) : game(Options(tablet)) {
        Global::CurrentUserData().SetSeenFlag("finishedFTUI");
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
        penalties =
            game.Controller().TimePenalized.Subscribe([this](int n) { penalized.push_back(n); });
        balls = game.Controller().NumberChanged.Subscribe([this](int) { ++called; });
    }
    ~WindowRoundTest() override { ProcessState::ResetAll(); }

    // Runs inside the initialiser of `game`, so that the log sink is in place before the game is
    // constructed.
    HeadlessGame::Options Options(bool tablet) {
        Log::SetSink(&log);
        HeadlessGame::Options options;
        options.platform.tablet = tablet;
        options.contentFile = KESTRIX_SOURCE_DIR "/content/static_data.json";
        return options;
    }

    // Steps until the round accepts play, then once more. The count of balls is cleared last, so
    // `called` holds only what the test itself brings about; `penalized` is not cleared.
    void Play(int cards) {
        game.StartSoloRound(cards);
        while (!game.Controller().IsPlaying()) game.platform.Step();
        game.platform.Step();
        called = 0;
    }

    // A node that can still be found by name but is already marked destroyed counts as no frame.
    // `card` is a zero-based index.
    bool HasFocusFrame(int card) {
        Node* frame = game.Controller().CardAt(card)->GetNode().Find(RoundKeys::FOCUS_NODE);
        return frame && !frame->IsDestroyed();
    }

    // The top dialog's button of that kind, once its panel has popped in.
    Node* TopButton(KestrixButtonType type) {
        game.platform.Advance(0.3f);
        DialogScreen* top = game.dialogs.GetActiveDialog();
        // Null means either that no dialog is open or that the open one has no button of this
        // kind, so callers check the result before tapping it.
        return top ? top->ButtonNode(type) : nullptr;
    }

    PostGame* Results() {
        return static_cast<PostGame*>(
            game.screens.GetScreenInstanceByType(KestrixScreenType::PostGame));
    }

    // Taps through the results as a player does (unopened chests given up) until the
    // main menu is back.
    void LeaveResults() {
        PostGame* results = Results();
        // Each pass plays one second, so this gives up after 20 seconds of game time. It does not
        // fail by itself: callers check which screen they ended on.
        for (int i = 0; i < 20 && game.screens.CurrentScreenType() == KestrixScreenType::PostGame;
             ++i) {
            if (DialogScreen* top = game.dialogs.GetActiveDialog()) {
                // A dialog without a destructive button is left alone here, and the results' own
                // button is tapped either way.
                if (Node* leave = top->ButtonNode(KestrixButtonType::DialogDestructive))
                    game.platform.scene.TapNode(*leave);
            }
            game.platform.scene.TapNode(*results->DismissButton.Get());
            game.platform.Advance(1.0f);
        }
    }

    // One entry per card in the controller's order, so comparing with a literal list checks the
    // number of cards as well as which are shown.
    std::vector<bool> Visible() {
        std::vector<bool> visible;
        for (BingoCard* card : game.Controller().AllCards()) visible.push_back(card->IsVisible);
        return visible;
    }

    // Must stay declared before `game`: Options() passes its address to the log while `game` is
    // being initialised, and members are destroyed in reverse order, so it also outlives the game.
    MemoryLogSink log;
    HeadlessGame game;
    RoundKeys keys;
    std::vector<int> penalized;
    int called = 0;
    // Declared last so that they are destroyed first, ahead of the counters their callbacks write
    // to and the game whose events they came from.
    Subscription penalties, balls;
};

TEST_F(WindowRoundTest, SpacePressesNextBall) {
    Play(1);
    ASSERT_TRUE(keys.OnKey(Key::Space));
    // The press either calls the next ball or, with the number still on the card, costs time.
    EXPECT_EQ(called + static_cast<int>(penalized.size()), 1);
}

TEST_F(WindowRoundTest, KeysPressNothingBeforeTheRoundPlays) {
    // Play() is not used here because it would step on until the round is playing; without a step
    // the keys arrive too early.
    game.StartSoloRound(1);
    keys.OnKey(Key::Space);
    keys.OnKey(Key::B);
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(penalized.empty());
}

TEST_F(WindowRoundTest, BClaimsOnTheShownCard) {
    Play(1);
    ASSERT_TRUE(keys.OnKey(Key::B));
    EXPECT_EQ(penalized, std::vector<int>{-1});  // nothing to claim yet: a false claim
}

TEST_F(WindowRoundTest, DigitsAndTabSwitchTheShownCard) {
    Play(3);
    ASSERT_TRUE(keys.OnKey(Key::Digit3));
    // Digits count from one and cards from zero: Digit3 shows index 2, the last of three. Tab then
    // moves on from the last card and wraps round to index 0.
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    ASSERT_TRUE(keys.OnKey(Key::Tab));
    EXPECT_EQ(Visible(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(keys.OnKey(Key::Digit5));  // no fifth card
}

TEST_F(WindowRoundTest, KeysWaitWhileADialogIsOpen) {
    Play(2);
    keys.OnBack();
    // The dialog opened by the back key makes OnKey report the digit as not handled, and the first
    // card stays the shown one.
    EXPECT_FALSE(keys.OnKey(Key::Digit2));
    EXPECT_EQ(Visible(), (std::vector<bool>{true, false}));
}

TEST_F(WindowRoundTest, BackPausesTheRoundAndBackAgainResumesIt) {
    Play(1);
    keys.OnBack();
    ASSERT_NE(game.dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game.dialogs.GetActiveDialog()->Type, DialogScreenType::MessageGameExit);
    EXPECT_TRUE(game.Controller().IsPaused());
    // The same key closes the dialog it opened, and the round resumes at once, with no step in
    // between.
    keys.OnBack();
    EXPECT_EQ(game.dialogs.GetActiveDialog(), nullptr);
    EXPECT_FALSE(game.Controller().IsPaused());
}

TEST_F(WindowRoundTest, BackOutsideARoundOffersToQuit) {
    // No round has been started, so the back key leads to the quit question instead of the pause
    // dialog.
    keys.OnBack();
    ASSERT_NE(game.dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game.dialogs.GetActiveDialog()->Type, DialogScreenType::ExitApp);
    Node* exit = TopButton(KestrixButtonType::DialogDestructive);
    ASSERT_NE(exit, nullptr);
    ASSERT_TRUE(game.platform.scene.TapNode(*exit));
    EXPECT_TRUE(game.platform.device.QuitRequested());
}

TEST_F(WindowRoundTest, TheTopDialogsButtonsAnswerIt) {
    Play(1);
    game.Controller().OnHomeButton();
    Node* forfeit = TopButton(KestrixButtonType::DialogDestructive);
    ASSERT_NE(game.dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game.dialogs.GetActiveDialog()->Type, DialogScreenType::MessageGameExit);
    ASSERT_NE(forfeit, nullptr);
    ASSERT_NE(TopButton(KestrixButtonType::DialogCancel), nullptr);
    EXPECT_EQ(TopButton(KestrixButtonType::DialogAccept), nullptr);
    ASSERT_TRUE(game.platform.scene.TapNode(*forfeit));
    EXPECT_TRUE(game.Controller().Finished);  // the round was left
    EXPECT_EQ(game.dialogs.GetActiveDialog(), nullptr);
    // The dialog stops being the active one as soon as its button is tapped, but its node stays in
    // the scene while the outro plays. The time has to pass before the tree is searched for it.
    game.platform.Advance(0.5f);
    // (The main menu that follows may put up its own popups.)
    for (DialogScreen* d : game.platform.scene.Root().GetComponentsInChildren<DialogScreen>())
        EXPECT_NE(d->Type, DialogScreenType::MessageGameExit)
            << "the dialog is gone once its outro has played";
}

TEST_F(WindowRoundTest, TheScrimKeepsTapsFromTheRoundBelow) {
    Play(1);
    game.Controller().OnHomeButton();
    game.platform.Step();
    Node* next = game.Screen().NextBallButton.Get();
    game.platform.scene.TapNode(*next);
    // A press that got through would either call a ball or cost time, so both records have to be
    // unchanged.
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(penalized.empty());
}

TEST_F(WindowRoundTest, TheEndOfARoundShowsItsResultsAndThenTheMainMenu) {
    Play(1);
    game.Controller().FinishGame();
    game.platform.Advance(4.0f);
    EXPECT_EQ(game.screens.CurrentScreenType(), KestrixScreenType::PostGame);
    PostGame* results = Results();
    ASSERT_NE(results, nullptr);
    ASSERT_NE(results->ShownContent(), nullptr);
    EXPECT_EQ(results->ShownContent()->ContentType, PostGameContentType::Score);
    LeaveResults();
    EXPECT_EQ(game.screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

TEST_F(WindowRoundTest, TheRoundsMultiBingoPopupComesUpOverTheMainMenuAfterTheResults) {
    Play(1);
    // Sets the count directly instead of playing for two bingos; it has to be in place before
    // FinishGame ends the round.
    game.Controller().NumBingosClaimed = 2;
    game.Controller().FinishGame();
    game.platform.Advance(4.0f);
    EXPECT_EQ(game.dialogs.GetActiveDialog(), nullptr) << "not over the results";
    LeaveResults();
    ASSERT_EQ(game.screens.CurrentScreenType(), KestrixScreenType::MainMenu);
    DialogScreen* popup = game.dialogs.GetActiveDialog();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Type, DialogScreenType::FreeElitePower2Bingos);
    Node* claim = TopButton(KestrixButtonType::DialogAccept);
    ASSERT_NE(claim, nullptr);
    ASSERT_TRUE(game.platform.scene.TapNode(*claim));
    EXPECT_EQ(game.dialogs.GetActiveDialog(), nullptr);
}

TEST_F(WindowRoundTest, TheDemoPlaysARoundToItsEnd) {
    DemoPlayer::Install(game.platform.scene.Root());
    // The loop's clock limits the run to 400 seconds, so a demo that stalls fails the check on
    // Finished instead of hanging the test.
    game.StartSoloRound(2);
    while (!game.Controller().Finished && game.platform.loop.Time() < 400) game.platform.Step();
    EXPECT_TRUE(game.Controller().Finished);
    EXPECT_GT(game.Controller().NumBingosClaimed, 0);
    EXPECT_TRUE(penalized.empty());  // it never presses too early nor claims falsely
}

// The demo answers the results' question about unopened chests by leaving them, as the
// player's continue asked: it does not close the question and stay.
TEST_F(WindowRoundTest, WithTheDemoOnContinueBesideUnopenedChestsLeavesTheResults) {
    Play(1);
    DemoPlayer::Install(game.platform.scene.Root());
    // Added before the round ends so that the results have a chests panel to stop at.
    game.Controller().AddChest();
    game.Controller().FinishGame();
    PostGame* results = Results();
    // Waits for the panel's intro as well as its type, so the tap below comes only once the chests
    // panel has fully come in.
    auto chestsShown = [&] {
        PostGameContent* shown = results->ShownContent();
        return shown && shown->ContentType == PostGameContentType::Chests && shown->IntroFinished();
    };
    for (int i = 0; i < 900 && !chestsShown(); ++i) game.platform.Step();
    ASSERT_TRUE(chestsShown());
    ASSERT_TRUE(game.platform.scene.TapNode(*results->DismissButton.Get()));
    // The test made only the tap on continue; answering the question that follows is left to the
    // demo within these three seconds.
    game.platform.Advance(3);
    EXPECT_EQ(game.screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

// The first social turn of a player without power-ups (or keys) offers the shop first;
// the demo plays on rather than leaving for the shop with the turn paid and unplayed.
class DemoSocialTurnTest : public WindowRoundTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoSocialTurnTest, TheDemoPlaysAFirstSocialTurnPastTheShopReminder) {
    UserData& profile = Global::CurrentUserData();
    // Iterates over a copy, because RemoveItem changes the inventory that the loop would otherwise
    // be walking through.
    for (const auto& [id, count] : std::map<std::string, int32_t>(profile.Inventory()))
        profile.RemoveItem(id, count);
    if (GetParam()) profile.AddItem("daub1", 1, true);  // then the keys are missing
    profile.AddChips(100);
    DemoPlayer::Install(game.platform.scene.Root());
    auto social = Game::Create(SocialBotUser::Make("Bob", "", 0, 0, 12, 0));
    SocialTurnFlow::PayAndStart(social, {});
    GameController& round = game.Controller();
    // The score differs from NOT_PLAYED once the turn has been recorded, which makes it the sign
    // that the demo went through with the round.
    auto played = [&] { return social->CurrentMatch.Rounds[0].Scores[0] != Round::NOT_PLAYED; };
    while (!played() && game.platform.loop.Time() < 400) game.platform.Step();
    EXPECT_GT(social->CurrentMatch.Rounds[0].Scores[0], 0);
    EXPECT_GT(round.NumBingosClaimed, 0);
}

// False runs with an empty inventory, true with one power-up but no keys.
INSTANTIATE_TEST_SUITE_P(NoPowerUpsOrNoKeys, DemoSocialTurnTest, ::testing::Bool());

class TabletWindowRoundTest : public WindowRoundTest {
  protected:
    // The layout has to go through the base constructor, since the game is built in its
    // initialiser list.
    TabletWindowRoundTest() : WindowRoundTest(true) {}
};

TEST_F(TabletWindowRoundTest, ADigitShowsItsGroupFocusesTheCardAndBClaimsThere) {
    Play(8);
    ASSERT_TRUE(keys.OnKey(Key::Digit6));
    // The tablet shows cards in groups of four. Digit6 is index 5, which lies in the second group,
    // so indices 4 to 7 become visible and only index 5 gets the focus frame.
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false, false, true, true, true, true}));
    EXPECT_EQ(keys.FocusedCard(), 5);
    EXPECT_TRUE(HasFocusFrame(5));
    ASSERT_TRUE(keys.OnKey(Key::B));
    EXPECT_EQ(penalized, std::vector<int>{-1});
    // Here Tab moves the focus within the visible group, from 5 to 6, and the frame goes with it,
    // leaving none behind on the old card.
    ASSERT_TRUE(keys.OnKey(Key::Tab));
    EXPECT_EQ(keys.FocusedCard(), 6);
    EXPECT_FALSE(HasFocusFrame(5));
    EXPECT_TRUE(HasFocusFrame(6));
}

}  // namespace
}  // namespace Kestrix
