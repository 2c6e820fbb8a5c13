// The round's screen, headless: what its scripted message queue does around the
// intro and the outros, and the card selector's set-up, swipes and wheel.
// (screen_test.cpp covers the intro's texts, time up, buttons and highlights.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "round/BingoCardControls.h"
#include "round/GameScreen.h"
#include "round/RoundTemplates.h"
#include "support/RoundWorld.h"
#include "ui/Localization.h"

namespace Kestrix::Testing {
namespace {

using State = BingoCardSelectButton::BingoCardSelectButtonState;

// Steps the round's screen frame by frame and checks the messages it shows and how the card
// selector changes the visible cards. Tests about the intro begin with StartSoloRound and, where
// the intro must be under way, wait in UntilTheScreenIsIn; the others begin with StartRound or let
// the intro run out. Messages are sampled after a Step, since the queue moves on with the frames.
// Selector tests swipe and then compare Visible with the expected flags.
class GameScreenTest : public RoundTest {
  protected:
    // Declared because the constructor below suppresses the implicit default one, which TEST_F
    // needs.
    GameScreenTest() = default;
    explicit GameScreenTest(bool tablet) : RoundTest(Platform(tablet)) {}

    // Static because the constructor calls it for the RoundTest base, before this object's own
    // part exists.
    static HeadlessPlatform::Options Platform(bool tablet) {
        HeadlessPlatform::Options options;
        options.tablet = tablet;
        return options;
    }

    GameScreen& Screen() { return game->Screen(); }
    BingoCardControls& Selector() { return *Screen().CardSelector.Get(); }

    // The distinct texts the message shows, frame by frame, for `seconds`.
    std::vector<std::string> WatchMessages(float seconds) {
        std::vector<std::string> seen;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            Step();
            const std::string& shown = Screen().ShownMessage();
            // A text is compared with the last entry alone, so one that comes back is listed
            // again: an empty text, "Go" and an empty text give three entries.
            if (seen.empty() || seen.back() != shown) seen.push_back(shown);
        }
        return seen;
    }

    // Until the switch to the game screen has finished (its entry actions have run).
    void UntilTheScreenIsIn() {
        while (game->screens.Transitioning() || !Screen().GetNode().ActiveSelf()) Step();
    }

    // The flags follow the order of AllCards, so {false, true} means that the second card is the
    // one shown.
    std::vector<bool> Visible() {
        std::vector<bool> visible;
        for (BingoCard* card : Controller().AllCards()) visible.push_back(card->IsVisible);
        return visible;
    }
};

TEST_F(GameScreenTest, BallsComeOnlyAfterTheIntroHasSaidGo) {
    game->StartSoloRound(1);
    // Holds -1 until a ball comes, then 1 if "Go" was on screen at that moment and 0 if not.
    int goOnScreenAtFirstBall = -1;
    Subscription first = Controller().NumberChanged.Subscribe([&](int) {
        // The test for a negative value keeps the answer of the first ball; later balls cannot
        // overwrite it.
        if (goOnScreenAtFirstBall < 0) goOnScreenAtFirstBall = Screen().ShownMessage() == "Go";
    });
    bool goShown = false;
    // Ends at the first ball or after 360 steps. If no ball comes, the value stays -1 and the last
    // expectation fails.
    for (int i = 0; i < 6 * 60 && goOnScreenAtFirstBall < 0; ++i) {
        Step();
        goShown = goShown || Screen().ShownMessage() == "Go";
    }
    EXPECT_TRUE(goShown);
    EXPECT_EQ(goOnScreenAtFirstBall, 0);  // "Go" has left the screen when the first ball comes
}

TEST_F(GameScreenTest, TimeUpWithoutLastChanceShowsItsTextThenFinishesOnce) {
    SetGlobal("last_chance_max_uses", 0);
    StartRound(1);
    while (Controller().ExactTimeLeft() > 0.5f) Step();
    int finished = 0;
    std::vector<std::string> seen;
    for (int i = 0; i < 4 * 60; ++i) {
        // The flag is read on both sides of the Step to count its changes from false to true,
        // which the final value could not tell.
        const bool before = Controller().Finished;
        Step();
        if (!before && Controller().Finished) ++finished;
        const std::string& shown = Screen().ShownMessage();
        if (seen.empty() || seen.back() != shown) seen.push_back(shown);
    }
    // The exact list shows that the text appears once and is cleared again, with no other message
    // in between.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "TIME'S UP!", ""}));
    EXPECT_EQ(finished, 1);
}

TEST_F(GameScreenTest, AnIntroWhileASequenceRunsIsLogged) {
    game->StartSoloRound(1);
    UntilTheScreenIsIn();
    // The intro begun by StartSoloRound still occupies the message type, so this second start
    // meets it uncleared.
    Screen().StartIntro();
    EXPECT_TRUE(log.Contains("[GameScreen] Previous _gameMessageType not cleared Intro"));
}

// A round over before its intro has said "Go" (or while "TIME'S UP!" is still coming
// in) goes on to its results: the outro takes the place of the running sequence, whose
// texts no longer show, and the intro's start no longer starts the ended round.
TEST_F(GameScreenTest, AnOutroTakesThePlaceOfTheRunningIntro) {
    game->StartSoloRound(1);
    UntilTheScreenIsIn();
    Advance(0.6f);
    ASSERT_EQ(Screen().MessageType(), GameScreen::GameMessageType::Intro);
    ASSERT_EQ(Screen().ShownMessage(), "Ready");
    Controller().FinishGame();
    EXPECT_EQ(Screen().MessageType(), GameScreen::GameMessageType::Outro);
    const auto seen = WatchMessages(5);
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "Go"), seen.end()) << "the intro went on";
    EXPECT_EQ(Screen().MessageType(), GameScreen::GameMessageType::None) << "the outro ran out";
    EXPECT_FALSE(Controller().HasStarted()) << "the ended round was started";
    EXPECT_EQ(Controller().CurBingoBall(), nullptr);
}

// The last round's final ball is no call of the next one: a tap on its number while the
// next round's intro runs daubs nothing and calls no ball before "Go".
TEST_F(GameScreenTest, ATapBeforeGoDaubsNothingOfTheLastRoundsBall) {
    SetGlobal("last_chance_max_uses", 0);
    StartRound(1);
    Advance(Controller().ExactTimeLeft() + 2);
    ASSERT_TRUE(Controller().Finished);
    const int last = Current();
    game->StartSoloRound(1);
    UntilTheScreenIsIn();
    ASSERT_FALSE(Controller().HasStarted());
    PutNumber(Card(0), 0, last);
    TapSquare(Card(0), 0);
    EXPECT_EQ(Controller().CurBingoBall(), nullptr) << "a ball was called before Go";
    EXPECT_FALSE(Card(0).GetAllCardSlots()[0]->IsFilled());
    EXPECT_EQ(Controller().GetScore(), 0);
    while (!Controller().HasStarted()) Step();
    EXPECT_EQ(Controller().RemainingNumbers().size(), 74u) << "the first call is the deck's first";
}

TEST_F(GameScreenTest, PerfectOutroShowsPerfectAndPausesTheRound) {
    game->StartSoloRound(1);
    Advance(6);  // the intro's sequence has ended
    Screen().FinishGameOutroPerfect();
    EXPECT_TRUE(Controller().IsPaused());
    const auto seen = WatchMessages(3);
    // The text is searched for because the list may also hold the empty text before or after it.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Perfect"), seen.end());
    EXPECT_EQ(Screen().MessageType(), GameScreen::GameMessageType::None);
}

// ---- the card selector ------------------------------------------------------------

struct SelectorCase {
    const char* name;
    bool tablet;
    int cards;
    int buttons;  // 0: the selector is hidden
};

class CardSelectorSetUp : public GameScreenTest,
                          public ::testing::WithParamInterface<SelectorCase> {
  protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam already works
    // here and can choose the platform.
    CardSelectorSetUp() : GameScreenTest(GetParam().tablet) {}
};

TEST_P(CardSelectorSetUp, ShowsOneButtonPerCardOnPhonesAndPerGroupOnTablets) {
    const SelectorCase& c = GetParam();
    StartRound(c.cards);
    EXPECT_EQ(Selector().GetNode().ActiveSelf(), c.buttons > 0);
    // A wrong count stops the test here, before ButtonAt is asked for a button that does not
    // exist.
    ASSERT_EQ(Selector().ButtonCount(), c.buttons);
    for (int i = 0; i < c.buttons; ++i) {
        // Labels count from 1 while indices count from 0, and the first button starts out
        // selected.
        EXPECT_EQ(Selector().ButtonAt(i)->Label->text, std::to_string(i + 1));
        EXPECT_EQ(Selector().ButtonAt(i)->State(), i == 0 ? State::Selected : State::Normal);
    }
}

// A phone has one button per card and hides the selector for a single card. On a tablet four cards
// need no selector, while five or eight make two groups.
INSTANTIATE_TEST_SUITE_P(Layouts, CardSelectorSetUp,
                         ::testing::Values(SelectorCase{"PhoneOneCard", false, 1, 0},
                                           SelectorCase{"PhoneTwoCards", false, 2, 2},
                                           SelectorCase{"PhoneEightCards", false, 8, 8},
                                           SelectorCase{"TabletFourCards", true, 4, 0},
                                           SelectorCase{"TabletFiveCards", true, 5, 2},
                                           SelectorCase{"TabletEightCards", true, 8, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameScreenTest, SwipesStepThroughTheCardsButNotPastTheEnds) {
    StartRound(3);
    Selector().SwipeUp();  // on the first button: nothing
    EXPECT_EQ(Visible(), (std::vector<bool>{true, false, false}));
    Selector().SwipeDown();
    Selector().SwipeDown();
    Selector().SwipeDown();  // on the last button: nothing more
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    // Three swipes down from index 0 end at 2, not 3, so the last one had no effect.
    EXPECT_EQ(Selector().ActiveButtonIndex(), 2);
    Selector().SwipeUp();
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true, false}));
}

TEST_F(GameScreenTest, ADragOnTheWheelIsASwipe) {
    StartRound(2);
    const Vec2 start = Selector().ScrollWheel->WorldCenter();
    game->platform.scene.PointerDown(start);
    // Twice the swipe distance is well past the threshold. A growing y acts like SwipeDown and
    // moves on to the second card.
    game->platform.scene.PointerUp({start.x, start.y + 2 * BingoCardControls::SWIPE_DISTANCE});
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true}));
}

// The round's buttons speak the player's language, on both layouts.
TEST(GameScreenLabels, NextBallAndBingoAreLabelledInTheInterfaceLanguage) {
    Localization localization;
    ASSERT_TRUE(localization.Load(Paths::ContentDirectory() / "strings", "de"));
    auto label = [](const Node& root, const char* button) {
        const Node* node = root.FindDescendant(button);
        node = node ? node->FindDescendant("Label") : nullptr;
        const Text* text = node ? node->GetComponent<Text>() : nullptr;
        return text ? text->text : "(none)";
    };
    for (const bool tablet : {false, true}) {
        HeadlessPlatform::Options options;
        options.tablet = tablet;
        HeadlessPlatform platform(options);
        auto screen = RoundTemplates::BuildGameScreen(tablet);
        EXPECT_EQ(label(*screen, "NextBallButton"), "NEUE KUGEL") << tablet;
        EXPECT_EQ(label(*screen, "BingoButton"), "BINGO!") << tablet;
    }
    localization.Load(Paths::ContentDirectory() / "strings", "ja");
    EXPECT_EQ(label(*RoundTemplates::BuildCard(), "BingoButton"), "ビンゴ！");
}

}  // namespace
}  // namespace Kestrix::Testing
