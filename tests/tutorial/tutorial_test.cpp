// The first-time tutorial: its fixed card and calls, the script of steps driven by the
// round's events, the clock it stops, the first-mistake dialogs, and when it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "backend/Global.h"
#include "platform/AnalyticsService.h"
#include "platform/Paths.h"
#include "profile/UserData.h"
#include "round/GameBingoButton.h"
#include "round/GamePowerUpMeter.h"
#include "round/GameScreen.h"
#include "round/GameTimer.h"
#include "round/LevelMeter.h"
#include "social/Game.h"
#include "support/RoundWorld.h"
#include "tutorial/HighlighterOverlay.h"
#include "tutorial/HintArrowOverlay.h"
#include "tutorial/Tutorial.h"
#include "ui/DialogScreenManager.h"
#include "ui/ToastNotification.h"

namespace Kestrix::Testing {
namespace {

using Hint = HintArrowOverlay::Hint;

// The power-up table for these tests, keyed by name with the name repeated inside the record. The
// tests that expect a power-up look for this one by name.
Json SpotlightRecord() {
    return {{"spotlight",
             {{"name", "spotlight"},
              {"premium", false},
              {"weight", 10},
              {"weight_2", 10},
              {"weight_3", 10},
              {"duration", 8},
              {"friendly_name", "Spotlight"},
              {"description", ""},
              {"icon", "powerups/spotlight.png"}}}};
}

// Shared setup and helpers for tests that play the tutorial through taps and time, much as a
// player would. Several helpers advance the game, so the order in which a test calls them changes
// what it sees.
class TutorialRound : public RoundTest {
  protected:
    explicit TutorialRound(const HeadlessPlatform::Options& options = {}) : RoundTest(options) {
        // User data is global, and a set flag means no tutorial, so it is cleared before any round
        // starts.
        Global::CurrentUserData().ResetSeenFlag(Tutorial::FINISHED_FLAG);
        // A fifth of the meter for each daub, so five daubs fill it: 5 x 0.2 = 1. The meter step
        // relies on this, because the fixed calls bring the fifth daub just before 12 is called.
        SetGlobal("powerup_charge_per_daub_low", 0.2);
        SetGlobal("extra_spotlight_time_per_card", 2);
        SetRecords("Powerups", SpotlightRecord());
        // The toast checks compare whole English sentences, so the real strings have to be loaded.
        game->localization.Load(Paths::ContentDirectory() / "strings", "en");
    }

    // Only for rounds that should have a tutorial. Tests that expect none ask the controller
    // directly, because a null here is recorded as a failure.
    Tutorial& Script() {
        Tutorial* t = Controller().CurrentTutorial();
        EXPECT_NE(t, nullptr);
        return *t;
    }
    // The script gets its overlays some time after the round starts, so let time pass before
    // calling this. HighlightShown tests the pointer first and can be used earlier.
    HighlighterOverlay& Highlighter() {
        EXPECT_NE(Script().Highlighter(), nullptr) << "the highlighter never arrived";
        return *Script().Highlighter();
    }
    HintArrowOverlay& Arrow() {
        EXPECT_NE(Script().HintArrow(), nullptr) << "the hint arrow never arrived";
        return *Script().HintArrow();
    }
    // Gives an empty string both when there is no toast and when one exists but is not showing, so
    // a test can compare with "" for either.
    std::string Toast() {
        auto* toast = Scene::FindFirst<ToastNotification>();
        return toast && toast->Showing() ? toast->Message() : std::string();
    }
    bool HighlightShown() { return Script().Highlighter() && Highlighter().Showing(); }
    // The picture stays visible while it fades, so the alpha is checked as well; an arrow at alpha
    // 0 does not count as shown.
    bool ArrowShown() {
        return Script().HintArrow() && Arrow().Arrow->Visible() && Arrow().Arrow->Alpha() > 0;
    }
    DialogScreenType OpenDialog() {
        DialogScreen* d = game->dialogs.GetActiveDialog();
        return d ? d->Type : DialogScreenType::None;
    }
    // The second afterwards gives the dialog time to close and the script time to react.
    void Press(KestrixButtonType button) {
        game->dialogs.OnDialogButtonClick(button);
        Advance(1);
    }
    // True when the clock does not move over a second of play.
    bool ClockStopped() {
        // This check uses up a second of the round, which counts towards toast times and any later
        // waits. Exact comparison is fine here because a stopped clock leaves the value untouched.
        const float before = Controller().ExactTimeLeft();
        Advance(1);
        return Controller().ExactTimeLeft() == before;
    }
    bool OnCard(int number) { return Card(0).HasNumber(number, false) != nullptr; }
    // Names of the recorded analytics events in the order they were sent. Records of another kind,
    // or without a kind, are left out.
    std::vector<std::string> Events() const {
        std::vector<std::string> names;
        for (const auto& record : analytics.Recorded()) {
            if (record.value("kind", "") == "event") names.push_back(record.value("name", ""));
        }
        return names;
    }
    int Count(const std::string& event) const {
        const auto names = Events();
        return static_cast<int>(std::count(names.begin(), names.end(), event));
    }
    // Finds the square by its number, then turns the slot pointer into its index, because
    // TapSquare works with positions on the card. The half second lets the daub take effect.
    void DaubCurrent() {
        BingoCardSlot* slot = Card(0).HasNumber(Current(), false);
        ASSERT_NE(slot, nullptr) << Current() << " is not on the card";
        const auto& slots = Card(0).GetAllCardSlots();
        TapSquare(Card(0),
                  static_cast<int>(std::find(slots.begin(), slots.end(), slot) - slots.begin()));
        Advance(0.5f);
    }
    // False when there is no meter or when the tap does not land on it, so callers can assert that
    // the meter could really be pressed.
    bool TapMeter() {
        auto* meter = Scene::FindFirst<GamePowerUpMeter>();
        return meter && game->platform.scene.TapNode(meter->GetNode());
    }
    // Plays as a careful player until `number` is called: daubs what is on the card,
    // asks for the next ball otherwise, fires a full meter.
    void PlayUntil(int number) {
        // The number is checked before anything is tapped, so the loop stops with `number` called
        // but not yet played and its tutorial step still open. After PlayUntil(12) the full meter
        // is unused; PlayUntil(28) goes past that point and fires it. The limit of 80 is above the
        // 75 balls and ends a round that is stuck.
        for (int i = 0; i < 80 && Current() != number; ++i) {
            if (Controller().IsPowerUpReady()) TapMeter();
            if (OnCard(Current())) {
                // Nothing else is tapped after a daub: the loop counts on the daub to bring the
                // next ball. Asking for one while the number is still open would be a mistake with
                // a penalty.
                DaubCurrent();
            } else {
                TapNextBall();
                Advance(0.5f);
            }
        }
        ASSERT_EQ(Current(), number);
    }
    // Where a node's rectangle lies on the canvas.
    struct Box {
        float x0, y0, x1, y1;
    };
    static Box CanvasBox(const Node& n) {
        const Affine w = n.WorldTransform();
        const Vec2 a = w.Apply(n.RectMin()), b = w.Apply(n.RectMax());
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    // Shared edges count as inside, so a hole exactly as large as its target passes.
    static bool Inside(const Box& inner, const Box& outer) {
        return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
               inner.y1 <= outer.y1;
    }
    // HighlightShown comes first, so the hole is read only when the overlay has arrived and is
    // showing.
    bool HoleAround(const Node& target) {
        return HighlightShown() &&
               Inside(CanvasBox(target), CanvasBox(*Highlighter().Highlight.Get()));
    }

    // Source for Events and Count. gtest builds a new fixture for each test, so the counts do not
    // carry over from one test to the next.
    AnalyticsService analytics;
};

// ---- who gets it -------------------------------------------------------------------------

TEST_F(TutorialRound, ANewPlayersFirstRoundIsATutorialRound) {
    StartTutorialRound();
    EXPECT_NE(Controller().CurrentTutorial(), nullptr);
    EXPECT_EQ(Controller().ActiveCards(), 1);
}

TEST_F(TutorialRound, AReturningPlayerAndSocialRoundsNeverGetIt) {
    Global::CurrentUserData().SetSeenFlag(Tutorial::FINISHED_FLAG);
    StartTutorialRound();
    EXPECT_EQ(Controller().CurrentTutorial(), nullptr) << "returning player";
    Controller().LeaveRound();
    Global::CurrentUserData().ResetSeenFlag(Tutorial::FINISHED_FLAG);
    Controller().NewGame(2, std::make_shared<Game>());
    EXPECT_EQ(Controller().CurrentTutorial(), nullptr) << "social round";
}

// ---- the fixed card and calls ---------------------------------------------------------------

class TutorialSeeds : public TutorialRound, public ::testing::WithParamInterface<uint32_t> {
  protected:
    // The seed goes in with the platform options, so each case shuffles differently from the
    // start.
    TutorialSeeds() : TutorialRound(HeadlessPlatform::Options{.seed = GetParam()}) {}
};

TEST_P(TutorialSeeds, TheCardAndTheFirstTwelveCallsAreFixedWhateverTheShuffle) {
    StartTutorialRound();
    const auto& slots = Card(0).GetAllCardSlots();
    for (size_t k = 0; k < slots.size(); ++k) {
        const int expected = k == 12 ? -1 : Tutorial::TUTORIAL_SPACES[k];
        EXPECT_EQ(slots[k]->BingoNumber(), expected) << "square " << k;
    }
    EXPECT_TRUE(slots[12]->IsFilled()) << "the free centre";
    std::vector<int> calls = {Current()};
    for (int n : Controller().RemainingNumbers()) calls.push_back(n);
    EXPECT_TRUE(
        std::equal(Tutorial::FIRST_NUMBERS.begin(), Tutorial::FIRST_NUMBERS.end(), calls.begin()));
    std::vector<int> sorted = calls;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(75);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(sorted, all) << "the deck stays a permutation of 1 to 75";
}

INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialSeeds, ::testing::Values(1u, 7u, 2024u));

TEST_F(TutorialRound, TheRoundsPowerUpIsTheSpotlightOncePerRun) {
    StartTutorialRound();
    ASSERT_TRUE(Controller().CurrentPowerUp());
    EXPECT_EQ(Controller().CurrentPowerUp()->Name, "spotlight");
    Controller().LeaveRound();
    StartTutorialRound();
    EXPECT_NE(Controller().CurrentTutorial(), nullptr) << "still a tutorial: no bingo yet";
    EXPECT_FALSE(Controller().CurrentPowerUp()) << "a second tutorial round draws none";
}

// ---- the script ------------------------------------------------------------------------------

TEST_F(TutorialRound, TheFirstMatchIsPointedOutWithTheClockStopped) {
    StartTutorialRound();
    Advance(0.5f);
    ASSERT_EQ(Current(), 24);
    EXPECT_TRUE(HoleAround(Card(0).Contains(24)->GetNode()));
    EXPECT_TRUE(ArrowShown());
    EXPECT_EQ(Toast(), "The called number is on your card. Tap it to daub it!");
    EXPECT_TRUE(ClockStopped());
    EXPECT_GT(Controller().CurBingoBall()->GetNode().DrawOrder(),
              Highlighter().GetNode().DrawOrder())
        << "the called ball is drawn in front of the highlighter";
}

TEST_F(TutorialRound, TheSecondMatchLetsTheClockRunWithItsOwnToast) {
    StartTutorialRound();
    PlayUntil(56);
    EXPECT_FALSE(HighlightShown());
    EXPECT_FALSE(ArrowShown());
    EXPECT_EQ(Toast(), "Another match! Daub it too.");
    EXPECT_FALSE(ClockStopped());
}

TEST_F(TutorialRound, ABallOnNoSquareHighlightsNextBallUntilItIsPressed) {
    StartTutorialRound();
    PlayUntil(75);
    EXPECT_TRUE(HoleAround(*game->Screen().NextBallButton.Get()));
    EXPECT_TRUE(ArrowShown());
    EXPECT_EQ(Toast(), "No match on your card.\nTap the next ball button.");
    EXPECT_TRUE(ClockStopped());
    TapNextBall();
    Advance(0.5f);
    EXPECT_EQ(Current(), 1);
    EXPECT_FALSE(HighlightShown());
    EXPECT_EQ(Toast(), "Now try on your own!");
    EXPECT_FALSE(ClockStopped());
    Advance(3.5f);
    EXPECT_EQ(Toast(), "") << "the free-play toast leaves after 3 s";
}

TEST_F(TutorialRound, TheChargedMeterIsExplainedUntilThePowerUpIsUsed) {
    StartTutorialRound();
    PlayUntil(12);
    Node& meter = Scene::FindFirst<GamePowerUpMeter>()->GetNode();
    EXPECT_TRUE(HoleAround(meter));
    EXPECT_EQ(Toast(), "Your power-up is charged! Tap the meter to use it.");
    EXPECT_TRUE(ClockStopped());
    ASSERT_TRUE(Controller().IsPowerUpReady()) << "five daubs charge the meter by the 8th ball";
    ASSERT_TRUE(TapMeter());
    Advance(0.5f);
    EXPECT_EQ(Controller().NumPowerupsUsed(), 1);
    EXPECT_FALSE(HighlightShown());
    EXPECT_EQ(Toast(), "");
    EXPECT_FALSE(ClockStopped());
}

TEST_F(TutorialRound, TheBingoIsExplainedThenItsButtonHighlightedUntilClaimed) {
    StartTutorialRound();
    PlayUntil(28);
    EXPECT_EQ(OpenDialog(), DialogScreenType::TutorialHowToBingo);
    Press(KestrixButtonType::DialogAccept);
    EXPECT_TRUE(HoleAround(game->Screen().BingoButton->GetNode()));
    EXPECT_TRUE(ArrowShown());
    EXPECT_TRUE(ClockStopped());
    TapBingo();
    Advance(0.5f);
    EXPECT_EQ(Controller().NumBingosClaimed, 1) << "the diagonal 12, 24, free, 47, 68";
    EXPECT_FALSE(HighlightShown());
    EXPECT_FALSE(ClockStopped());
}

// The meter is explained only when it can be fired: pointing at a meter with nothing to
// fire would stop the clock, and darken the call's square, for good.
struct MeterCase {
    const char* name;
    bool secondRound;     // the run's spotlight is spent: no power-up this time
    float chargePerDaub;  // the five daubs before the 8th call fill the meter at 0.2
};

class TutorialMeterSkipped : public TutorialRound,
                             public ::testing::WithParamInterface<MeterCase> {};

TEST_P(TutorialMeterSkipped, TheMeterStepIsSkippedAndTheCallDaubed) {
    SetGlobal("powerup_charge_per_daub_low", GetParam().chargePerDaub);
    StartTutorialRound();
    if (GetParam().secondRound) {
        Controller().LeaveRound();
        StartTutorialRound();
        ASSERT_FALSE(Controller().CurrentPowerUp());
    }
    PlayUntil(12);
    ASSERT_FALSE(Controller().IsPowerUpReady());
    EXPECT_FALSE(HighlightShown());
    EXPECT_FALSE(ClockStopped());
    EXPECT_EQ(Count("power_bar_highlighted"), 0);
    DaubCurrent();
    EXPECT_EQ(Current(), 38);
}

INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialMeterSkipped,
                         ::testing::Values(MeterCase{"NoPowerUp", true, 0.2f},
                                           MeterCase{"MeterNotFull", false, 0.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- where the instructions rest -------------------------------------------------------------

// Every instruction toast rests beside the card, clear of what its step shows: the card,
// the called ball, the buttons, the meter and the header's counters; the next toast of
// the game is back at the top, as built.
class TutorialToastPlace : public TutorialRound, public ::testing::WithParamInterface<bool> {
  protected:
    TutorialToastPlace() : TutorialRound(HeadlessPlatform::Options{.tablet = GetParam()}) {}
    // Strict comparisons, so boxes that merely share an edge do not overlap.
    static bool Overlap(const Box& a, const Box& b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    }
    // The names of the shown things the resting toast covers.
    std::string Covered() {
        auto* toast = Scene::FindFirst<ToastNotification>();
        Advance(1);  // the toast has dropped in
        const Box at = CanvasBox(*toast->ContentObject.Get());
        GameScreen& screen = *Controller().Screen();
        std::vector<const Node*> shown = {
            &Card(0).GetNode(), screen.BallHolder.Get(), screen.NextBallButton.Get(),
            &screen.BingoButton->GetNode(), &Scene::FindFirst<GamePowerUpMeter>()->GetNode()};
        // These controls are looked up by node name. Renaming one makes the lookup null, and the
        // message returned for that fails the test too, so the control cannot drop out of the
        // check unnoticed.
        for (const char* name : {"ScorePanel", "LevelMeter", "ItemCounter_chip_icon",
                                 "ItemCounter_coin_icon", "ItemCounter_powerup_icon"})
            shown.push_back(screen.GetNode().FindDescendant(name));
        std::string covered;
        for (const Node* node : shown) {
            if (!node) return "(a control is missing)";
            if (Overlap(at, CanvasBox(*node))) covered += node->Name() + " ";
        }
        return covered;
    }
};

TEST_P(TutorialToastPlace, EachInstructionRestsBesideTheCardCoveringNothingShown) {
    StartTutorialRound();
    Advance(0.5f);
    EXPECT_EQ(Covered(), "") << Toast();
    for (int number : {56, 75, 12}) {
        PlayUntil(number);
        ASSERT_NE(Toast(), "");
        EXPECT_EQ(Covered(), "") << Toast();
    }
    auto* toast = ToastNotification::CreateToaster("+1 key", 2);
    Advance(1);
    const Box top = CanvasBox(*toast->ContentObject.Get());
    EXPECT_LT(top.y1, CanvasBox(Card(0).GetNode()).y0 + 20) << "a later toast drops in at the top";
    EXPECT_GT(top.x1 - top.x0, 600);
}

// The instructions stand over the darkened card and under a dialog, which dims them with
// the rest of the round; a later toast stands above dialogs again.
TEST_P(TutorialToastPlace, InstructionsStandUnderDialogsAndOverTheDarkenedCard) {
    StartTutorialRound();
    Advance(1);
    auto* toast = Scene::FindFirst<ToastNotification>();
    ASSERT_NE(Toast(), "");
    const int instruction = toast->GetNode().DrawOrder();
    EXPECT_GT(instruction, HintArrowOverlay::DRAW_ORDER);
    EXPECT_LT(instruction, DialogScreenManager::DRAW_ORDER);
    ToastNotification::CreateToaster("+1 key", 2);
    EXPECT_GT(toast->GetNode().DrawOrder(), DialogScreenManager::DRAW_ORDER);
}

INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialToastPlace, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });

// ---- mistakes ------------------------------------------------------------------------------

struct MistakeCase {
    const char* name;
    bool falseClaim;  // a bingo claim without a bingo; else next-ball on a number on the card
    DialogScreenType dialog;
    // Name of the analytics event, which must be sent for the first mistake of this kind and not
    // for the second.
    const char* event;
};

class TutorialMistakes : public TutorialRound, public ::testing::WithParamInterface<MistakeCase> {
  protected:
    // Relies on the start of the round: 24 is called and on the card, so asking for the next ball
    // skips a match, and nothing is daubed yet, so a bingo claim is false.
    void MakeMistake() {
        if (GetParam().falseClaim) {
            TapBingo();
        } else {
            TapNextBall();
        }
        Advance(0.5f);
    }
};

TEST_P(TutorialMistakes, TheFirstOfEachKindIsExplainedOnceWithTheClockStoppedMeanwhile) {
    StartTutorialRound();
    PlayUntil(56);  // free to press anything, the clock running
    const float before = Controller().TimeElapsed();
    MakeMistake();
    EXPECT_GT(Controller().TimeElapsed(), before) << "the penalty applies as in any round";
    EXPECT_EQ(OpenDialog(), GetParam().dialog);
    EXPECT_TRUE(ClockStopped()) << "while it explains";
    Press(KestrixButtonType::DialogClose);
    EXPECT_EQ(OpenDialog(), DialogScreenType::None);
    EXPECT_FALSE(ClockStopped()) << "closing lets the clock run again";
    const float again = Controller().TimeElapsed();
    MakeMistake();
    EXPECT_GT(Controller().TimeElapsed(), again + 4);
    EXPECT_EQ(OpenDialog(), DialogScreenType::None) << "a second mistake shows no dialog";
    EXPECT_EQ(Count(GetParam().event), 1);
}

// The clock stands while the dialog explains, yet shows the penalty at once.
TEST_P(TutorialMistakes, ThePenaltyShowsOnTheClockWhileItsDialogIsOpen) {
    StartTutorialRound();
    PlayUntil(56);
    const float before = Controller().ExactTimeLeft();
    MakeMistake();
    ASSERT_EQ(OpenDialog(), GetParam().dialog);
    EXPECT_NEAR(Controller().ExactTimeLeft(), before - 5, 0.02f);
    Step();
    EXPECT_EQ(game->Screen().Timer->TimerText->text, GameTimer::Format(Controller().TimeLeft()));
}

// A step that stopped the clock keeps it stopped when a mistake's dialog closes. The
// darkened screen takes no taps, so here the highlighter could not be loaded: the
// first-match step then stops the clock with the buttons open to a press.
TEST_P(TutorialMistakes, ClosingTheDialogInAStepThatStoppedTheClockLeavesItStopped) {
    game->platform.assets.RegisterTemplate(HighlighterOverlay::TEMPLATE,
                                           [] { return std::shared_ptr<Node>(); });
    StartTutorialRound();
    Advance(0.5f);
    ASSERT_EQ(Current(), 24);
    MakeMistake();
    ASSERT_EQ(OpenDialog(), GetParam().dialog);
    Press(KestrixButtonType::DialogClose);
    EXPECT_TRUE(ClockStopped()) << "the first match is still being explained";
    DaubCurrent();
    EXPECT_EQ(Current(), 56);
    EXPECT_FALSE(ClockStopped()) << "the next step lets it run";
}

INSTANTIATE_TEST_SUITE_P(
    Tutorial, TutorialMistakes,
    ::testing::Values(MistakeCase{"NextBall", false, DialogScreenType::TutorialDaubMistake,
                                  "next_ball_mistake_made"},
                      MistakeCase{"FalseClaim", true, DialogScreenType::TutorialBingoMistake,
                                  "bingo_call_mistake_made"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- stray taps ----------------------------------------------------------------------------

// While a step points at one control, the darkened rest of the screen takes no taps: a
// stray tap on a square, NEXT BALL, BINGO! or the meter does nothing at all.
struct DarkCase {
    const char* name;
    int number;  // the step's call
};

class TutorialDarkened : public TutorialRound, public ::testing::WithParamInterface<DarkCase> {};

TEST_P(TutorialDarkened, TapsOutsideTheHoleReachNothing) {
    StartTutorialRound();
    PlayUntil(GetParam().number);
    if (OpenDialog() == DialogScreenType::TutorialHowToBingo)
        Press(KestrixButtonType::DialogAccept);
    ASSERT_TRUE(HighlightShown());
    const Box hole = CanvasBox(*Highlighter().Highlight.Get());
    GameScreen& screen = *Controller().Screen();
    std::vector<const Node*> controls = {screen.NextBallButton.Get(),
                                         &screen.BingoButton->GetNode(),
                                         &Scene::FindFirst<GamePowerUpMeter>()->GetNode()};
    for (BingoCardSlot* slot : Card(0).GetAllCardSlots()) controls.push_back(&slot->GetNode());
    const float elapsed = Controller().TimeElapsed();
    std::string reached;
    for (const Node* control : controls) {
        const Vec2 at = control->WorldCenter();
        if (at.x >= hole.x0 && at.x <= hole.x1 && at.y >= hole.y0 && at.y <= hole.y1) continue;
        if (game->platform.scene.TapNode(*control)) reached += control->Name() + " ";
    }
    Advance(0.5f);
    EXPECT_EQ(reached, "");
    EXPECT_EQ(Current(), GetParam().number);
    EXPECT_EQ(Controller().TimeElapsed(), elapsed) << "no penalty";
    for (BingoCardSlot* slot : Card(0).GetAllCardSlots())
        EXPECT_EQ(slot->IsDaubVisible(), slot->IsFilled()) << "a mark on " << slot->BingoNumber();
    EXPECT_EQ(OpenDialog(), DialogScreenType::None);
}

INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialDarkened,
                         ::testing::Values(DarkCase{"FirstMatch", 24}, DarkCase{"NoMatch", 75},
                                           DarkCase{"PowerReady", 12}, DarkCase{"Bingo", 28}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new player's wrong tap leaves no mark on the tutorial card: a mark on a square of the
// diagonal would look daubed, and its call would then wait for two taps the player never
// thinks to make.
TEST_F(TutorialRound, AWrongTapLeavesNoMarkSoItsSquareDaubsAtOneTapLater) {
    StartTutorialRound();
    PlayUntil(56);
    BingoCardSlot* later = Card(0).Contains(47);
    const auto& slots = Card(0).GetAllCardSlots();
    TapSquare(Card(0),
              static_cast<int>(std::find(slots.begin(), slots.end(), later) - slots.begin()));
    EXPECT_FALSE(later->IsDaubVisible());
    EXPECT_EQ(later->LastDaubType, BingoCardSlot::DaubType::DaubInvalid) << "its sound plays";
    PlayUntil(47);
    DaubCurrent();
    EXPECT_TRUE(later->IsFilled());
    EXPECT_EQ(Current(), 12);
}

// ---- the end ---------------------------------------------------------------------------------

TEST_F(TutorialRound, AClaimedBingoMarksItFinishedAtTheClaim) {
    StartTutorialRound();
    PlayUntil(28);
    Press(KestrixButtonType::DialogAccept);
    TapBingo();
    Advance(0.5f);
    EXPECT_TRUE(Global::CurrentUserData().HasSeenFlag(Tutorial::FINISHED_FLAG))
        << "done at the claim, before the round ends";
    EXPECT_GT(Global::CurrentUserData().GetTimeStamp(Tutorial::STRAIGHT_TO_GAME_STAMP), 0);
    EXPECT_NE(Controller().CurrentTutorial(), nullptr) << "the round plays on as the tutorial";
    Controller().FinishGame();
    const std::vector<std::string> steps = {"first_square_highlighted", "next_button_highlighted",
                                            "power_bar_highlighted", "bingo_button_highlighted",
                                            "tutorial_complete"};
    std::vector<std::string> seen;
    for (const std::string& e : Events()) {
        if (std::find(steps.begin(), steps.end(), e) != steps.end()) seen.push_back(e);
    }
    EXPECT_EQ(seen, steps) << "each step's event once, in order";
    EXPECT_EQ(Controller().CurrentTutorial(), nullptr);
    Controller().NewTutorialGame();
    EXPECT_EQ(Controller().CurrentTutorial(), nullptr) << "never again";
}

TEST_F(TutorialRound, LeavingWithoutAClaimKeepsItAndLeavesNoStoppedClockBehind) {
    StartTutorialRound();
    Advance(0.5f);
    ASSERT_TRUE(Controller().TimeFrozen);
    Controller().LeaveRound();
    Advance(1);
    EXPECT_FALSE(Global::CurrentUserData().HasSeenFlag(Tutorial::FINISHED_FLAG));
    EXPECT_FALSE(Controller().TimeFrozen);
    EXPECT_EQ(Toast(), "");
    EXPECT_EQ(Scene::FindFirst<HighlighterOverlay>(), nullptr) << "the overlays went with it";
    StartTutorialRound();
    EXPECT_NE(Controller().CurrentTutorial(), nullptr);
}

// The tutorial is the new-player start's free round: a round the player buys after a
// tutorial that timed out is an ordinary one (the next start offers the tutorial again).
TEST_F(TutorialRound, ARoundBoughtAfterATimedOutTutorialIsAnOrdinaryRound) {
    StartTutorialRound();
    Controller().TimeFrozen = false;
    Advance(Controller().TotalTime() + 1.5f);
    ASSERT_TRUE(Controller().Finished);
    ASSERT_FALSE(Global::CurrentUserData().HasSeenFlag(Tutorial::FINISHED_FLAG));
    StartRound(4);
    EXPECT_EQ(Controller().CurrentTutorial(), nullptr);
    EXPECT_TRUE(Controller().HasLastChance());
    for (int i = 0; i < 4; ++i) {
        int same = 0;
        const auto& slots = Card(i).GetAllCardSlots();
        for (size_t k = 0; k < slots.size(); ++k)
            same += slots[k]->BingoNumber() == Tutorial::TUTORIAL_SPACES[k];
        EXPECT_LT(same, 20) << "card " << i << " is the tutorial card";
    }
    Advance(0.5f);
    EXPECT_EQ(Scene::FindFirst<HighlighterOverlay>(), nullptr);
    EXPECT_EQ(Toast(), "");
}

TEST_F(TutorialRound, TheBackgroundPausesWithoutTheDialogAndComingBackResumes) {
    StartTutorialRound();
    Controller().OnApplicationPause(true);
    EXPECT_TRUE(Controller().IsPaused());
    EXPECT_EQ(OpenDialog(), DialogScreenType::None);
    Controller().OnApplicationPause(false);
    EXPECT_FALSE(Controller().IsPaused());
}

TEST_F(TutorialRound, TimeUpFinishesASecondLaterWithoutALastChance) {
    Global::CurrentUserData().AddItem("time_extender", 2, false);
    StartTutorialRound();
    Controller().TimeFrozen = false;
    Advance(Controller().TotalTime() + 0.1f);
    EXPECT_FALSE(Controller().HasLastChance());
    EXPECT_FALSE(Controller().Finished);
    Advance(1.2f);
    EXPECT_TRUE(Controller().Finished);
}

TEST_F(TutorialRound, AStoppedClockDoesNotHoldTheEndOnceTimeIsUp) {
    StartTutorialRound();
    Controller().TimeFrozen = false;
    Advance(Controller().TotalTime() + 0.1f);
    ASSERT_EQ(Controller().TimeLeft(), 0);
    Controller().TimeFrozen = true;  // the clock of play is stopped; the end still comes
    Advance(1.2f);
    EXPECT_TRUE(Controller().Finished);
}

// A slow newcomer's clock runs out in free play, and the daub that follows in the second
// before the round ends calls a ball that would start a step. Whatever the player then
// presses, the round finishes: no step stops the clock or asks for anything once time
// is up (a claim or a next-ball press after time up does nothing).
struct LateCase {
    const char* name;
    int playUntil;  // the clock runs out on this call, then it is daubed
};

class TutorialTimeUp : public TutorialRound, public ::testing::WithParamInterface<LateCase> {};

TEST_P(TutorialTimeUp, TheRoundStillEndsWhateverTheLastDaubCalled) {
    StartTutorialRound();
    PlayUntil(GetParam().playUntil);
    ASSERT_FALSE(ClockStopped());
    Advance(Controller().ExactTimeLeft() + 0.05f);
    ASSERT_EQ(Controller().TimeLeft(), 0);
    DaubCurrent();
    bool asked = false;  // a step's dialog or highlight came up after time up
    for (int i = 0; i < 20 && !Controller().Finished; ++i) {
        TapBingo();
        TapNextBall();
        Advance(0.25f);
        auto* highlighter = Scene::FindFirst<HighlighterOverlay>();
        asked = asked || OpenDialog() != DialogScreenType::None ||
                (highlighter && highlighter->Showing());
    }
    EXPECT_TRUE(Controller().Finished) << "the tutorial locked after time up";
    EXPECT_FALSE(asked);
    Advance(0.5f);
    EXPECT_EQ(Scene::FindFirst<HighlighterOverlay>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Tutorial, TutorialTimeUp,
                         ::testing::Values(LateCase{"NoMatch", 56}, LateCase{"PowerReady", 47},
                                           LateCase{"HowToBingo", 68}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kestrix::Testing
