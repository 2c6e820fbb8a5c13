// The round's screen, headless: its scripted message queue (intro, time up, the
// outros) and its card selector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoplay/HeadlessGame.h"
#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "round/BingoCardControls.h"

namespace Kestrix {
namespace {

using State = BingoCardSelectButton::BingoCardSelectButtonState;

class GameScreenTest : public ::testing::Test {
  protected:
    explicit GameScreenTest(bool tablet = false) : game(Options(tablet)) {
        Log::SetSink(&log);
        // A returning player who has seen the card-wheel hint.
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    }
    ~GameScreenTest() override { Log::Reset(); }

    static HeadlessGame::Options Options(bool tablet) {
        HeadlessGame::Options options;
        options.platform.tablet = tablet;
        options.contentFile = KESTRIX_SOURCE_DIR "/content/static_data.json";
        return options;
    }

    // The distinct texts the message shows, frame by frame, for `seconds`.
    std::vector<std::string> WatchMessages(float seconds) {
        std::vector<std::string> seen;
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            game.platform.Step();
            const std::string& shown = game.Screen().ShownMessage();
            if (seen.empty() || seen.back() != shown) seen.push_back(shown);
        }
        return seen;
    }

    BingoCardControls& Selector() { return *game.Screen().CardSelector.Get(); }
    std::vector<bool> Visible() {
        std::vector<bool> visible;
        for (BingoCard* card : game.Controller().AllCards()) visible.push_back(card->IsVisible);
        return visible;
    }

    MemoryLogSink log;
    HeadlessGame game;
};

TEST_F(GameScreenTest, IntroShowsReadyThenGoThenStartsTheRoundAndEnds) {
    game.StartSoloRound(1);
    EXPECT_EQ(game.Screen().MessageType(), GameScreen::GameMessageType::Intro);
    const auto seen = WatchMessages(6);
    EXPECT_EQ(seen, (std::vector<std::string>{"", "Ready", "", "Go", ""}));
    EXPECT_TRUE(game.Controller().HasStarted());
    EXPECT_NE(game.Controller().CurBingoBall(), nullptr);
    EXPECT_EQ(game.Screen().MessageType(), GameScreen::GameMessageType::None);
    const auto& effects = game.platform.audio.Effects();
    const auto ready = std::find(effects.begin(), effects.end(), "announcer/ready");
    const auto go = std::find(effects.begin(), effects.end(), "announcer/go");
    ASSERT_NE(ready, effects.end());
    EXPECT_GT(go, ready);
}

TEST_F(GameScreenTest, BallsComeOnlyAfterTheIntroHasSaidGo) {
    game.StartSoloRound(1);
    int seenGoAtFirstBall = -1;
    Subscription first = game.Controller().NumberChanged.Subscribe([&](int) {
        if (seenGoAtFirstBall < 0) seenGoAtFirstBall = game.Screen().ShownMessage() == "Go" ? 1 : 0;
    });
    bool goShown = false;
    for (int i = 0; i < 6 * 60 && seenGoAtFirstBall < 0; ++i) {
        game.platform.Step();
        goShown = goShown || game.Screen().ShownMessage() == "Go";
    }
    EXPECT_TRUE(goShown);
    EXPECT_EQ(seenGoAtFirstBall, 0);  // "Go" has left the screen when the first ball comes
}

TEST_F(GameScreenTest, TimeUpWithoutLastChanceKeepsTheTextThenFinishesOnce) {
    auto data = GameDataManager::Data();
    data["Globals"]["last_chance_max_uses"]["value"] = 0;
    GameDataManager::SetData(data);
    GameDataManager::GetGlobalsData();
    game.StartSoloRound(1);
    GameController& controller = game.Controller();
    while (!controller.HasStarted() || controller.ExactTimeLeft() > 0.5f) game.platform.Step();
    int finished = 0;
    std::vector<std::string> seen;
    for (int i = 0; i < 4 * 60; ++i) {
        const bool before = controller.Finished;
        game.platform.Step();
        if (!before && controller.Finished) ++finished;
        const std::string& shown = game.Screen().ShownMessage();
        if (seen.empty() || seen.back() != shown) seen.push_back(shown);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", "TIME'S UP!", ""}));
    EXPECT_EQ(finished, 1);
}

TEST_F(GameScreenTest, AnIntroWhileASequenceRunsIsLogged) {
    game.StartSoloRound(1);
    game.Screen().StartIntro();
    EXPECT_TRUE(log.Contains("[GameScreen] Previous _gameMessageType not cleared Intro"));
}

TEST_F(GameScreenTest, OutrosDoNothingWhileAnotherSequenceRuns) {
    game.StartSoloRound(1);
    game.Screen().FinishGameOutro();
    game.Screen().FinishGameOutroPerfect();
    EXPECT_EQ(game.Screen().MessageType(), GameScreen::GameMessageType::Intro);
    EXPECT_FALSE(game.Controller().IsPaused());
}

TEST_F(GameScreenTest, PerfectOutroShowsPerfectAndPausesTheRound) {
    game.StartSoloRound(1);
    game.platform.Advance(6);
    game.Screen().FinishGameOutroPerfect();
    EXPECT_TRUE(game.Controller().IsPaused());
    const auto seen = WatchMessages(3);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Perfect"), seen.end());
    EXPECT_EQ(game.Screen().MessageType(), GameScreen::GameMessageType::None);
}

// ---- the card selector ------------------------------------------------------------

struct SelectorCase {
    const char* name;
    bool tablet;
    int cards;
    int buttons;  // 0: the selector is hidden
};

class CardSelectorSetUp : public ::testing::TestWithParam<SelectorCase> {};

TEST_P(CardSelectorSetUp, ShowsOneButtonPerCardOnPhonesAndPerGroupOnTablets) {
    const SelectorCase& c = GetParam();
    MemoryLogSink log;
    Log::SetSink(&log);
    HeadlessGame::Options options;
    options.platform.tablet = c.tablet;
    HeadlessGame game(options);
    Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    game.StartSoloRound(c.cards);
    BingoCardControls& selector = *game.Screen().CardSelector.Get();
    EXPECT_EQ(selector.GetNode().ActiveSelf(), c.buttons > 0);
    ASSERT_EQ(selector.ButtonCount(), c.buttons);
    for (int i = 0; i < c.buttons; ++i) {
        EXPECT_EQ(selector.ButtonAt(i)->Label->text, std::to_string(i + 1));
        EXPECT_EQ(selector.ButtonAt(i)->State(), i == 0 ? State::Selected : State::Normal);
    }
    Log::Reset();
}

INSTANTIATE_TEST_SUITE_P(Layouts, CardSelectorSetUp,
                         ::testing::Values(SelectorCase{"PhoneOneCard", false, 1, 0},
                                           SelectorCase{"PhoneTwoCards", false, 2, 2},
                                           SelectorCase{"PhoneEightCards", false, 8, 8},
                                           SelectorCase{"TabletFourCards", true, 4, 0},
                                           SelectorCase{"TabletFiveCards", true, 5, 2},
                                           SelectorCase{"TabletEightCards", true, 8, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameScreenTest, PhoneButtonShowsItsCardAlone) {
    game.StartSoloRound(3);
    game.platform.Step();
    ASSERT_TRUE(game.platform.scene.TapNode(Selector().ButtonAt(2)->GetNode()));
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(game.Controller().SelectedCardIndex(), 2);
    EXPECT_EQ(Selector().ButtonAt(2)->State(), State::Selected);
    EXPECT_EQ(Selector().ButtonAt(0)->State(), State::Normal);
}

TEST_F(GameScreenTest, SwipesStepThroughTheCardsButNotPastTheEnds) {
    game.StartSoloRound(3);
    game.platform.Step();
    Selector().SwipeUp();  // on the first button: nothing
    EXPECT_EQ(Visible(), (std::vector<bool>{true, false, false}));
    Selector().SwipeDown();
    Selector().SwipeDown();
    Selector().SwipeDown();  // on the last button: nothing more
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Selector().ActiveButtonIndex(), 2);
    Selector().SwipeUp();
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true, false}));
}

TEST_F(GameScreenTest, ADragOnTheWheelIsASwipe) {
    game.StartSoloRound(2);
    game.platform.Step();
    Node& wheel = *Selector().ScrollWheel.Get();
    const Vec2 start = wheel.WorldCenter();
    game.platform.scene.PointerDown(start);
    game.platform.scene.PointerUp({start.x, start.y + 2 * BingoCardControls::SWIPE_DISTANCE});
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true}));
}

TEST_F(GameScreenTest, AHighlightStaysUntilThatCardIsSelected) {
    game.StartSoloRound(3);
    game.platform.Step();
    game.Screen().CardSelectButtonSetHighlight(2, true);
    game.Screen().OnCardSelectButtonClick(1);  // another card: the highlight stays
    EXPECT_EQ(Selector().ButtonAt(2)->State(), State::Highlighted);
    game.Screen().OnCardSelectButtonClick(2);
    game.Screen().OnCardSelectButtonClick(0);
    EXPECT_EQ(Selector().ButtonAt(2)->State(), State::Normal);
    game.Screen().CardSelectButtonSetHighlight(7, true);  // out of range: ignored
}

class TabletCardSelectorTest : public GameScreenTest {
  protected:
    TabletCardSelectorTest() : GameScreenTest(true) {}
};

TEST_F(TabletCardSelectorTest, SecondButtonShowsTheSecondGroupOfFour) {
    game.StartSoloRound(5);
    game.platform.Step();
    EXPECT_EQ(Visible(), (std::vector<bool>{true, true, true, true, false}));
    ASSERT_TRUE(game.platform.scene.TapNode(Selector().ButtonAt(1)->GetNode()));
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false, false, true}));
    ASSERT_TRUE(game.platform.scene.TapNode(Selector().ButtonAt(0)->GetNode()));
    EXPECT_EQ(Visible(), (std::vector<bool>{true, true, true, true, false}));
}

}  // namespace
}  // namespace Kestrix
