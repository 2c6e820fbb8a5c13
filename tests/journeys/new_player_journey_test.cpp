// A new player's first start, as people go through it in the window: the consent, the
// welcome, the tutorial round (played well, left to time out, full of mistakes, with stray
// taps), its results and the main menu; then the game closed and started again, which
// must not ask again for what was answered.
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>

#include "Journey.h"
#include "JourneyFixture.h"
#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "round/BingoCard.h"
#include "round/BingoCardSlot.h"
#include "tutorial/HighlighterOverlay.h"
#include "tutorial/Tutorial.h"
#include "ui/CardSelection.h"

namespace Kestrix::Testing {
namespace {

class NewPlayerJourney : public JourneyFixture {
  protected:
    static constexpr float SLOW_PLAYER_SECONDS = 10;
    static constexpr float VERY_SLOW_PLAYER_SECONDS = 35;  // the clock runs out mid-way
    static constexpr int MAX_STRAY_TAPS = 12;
    // Plays the tutorial round by `act` (one action per PACE) until it has ended.
    bool PlayTutorial(const std::function<void()>& act, float seconds = 300) {
        float wait = 0;
        return game->RunUntil(
            [&] {
                if (game->Game().screens.CurrentScreenType() == KestrixScreenType::PostGame)
                    return true;
                if ((wait -= WindowPlayer::FRAME) <= 0) {
                    act();
                    wait = Journey::PACE;
                }
                return false;
            },
            seconds);
    }
    GameController& Controller() { return game->Game().Controller(); }
    // A new player in the tutorial round, its clock running.
    void StartInTheTutorial() {
        Start();
        ASSERT_TRUE(journey->GoTo(Stop::Tutorial)) << journey->failure;
        penalties = Controller().TimePenalized.Subscribe([this](int) { ++penalized; });
    }
    // The highlighter is showing: everything but one control is darkened.
    bool Highlighting() {
        Tutorial* tutorial = Controller().CurrentTutorial();
        HighlighterOverlay* highlighter = tutorial ? tutorial->Highlighter() : nullptr;
        return highlighter && highlighter->Showing();
    }
    // The card's square with `number`, daubed or not.
    BingoCardSlot* Square(int number) {
        for (BingoCardSlot* slot : Controller().CardAt(0)->GetAllCardSlots())
            if (slot->BingoNumber() == number) return slot;
        return nullptr;
    }
    int Ball() {
        BingoBall* ball = Controller().CurBingoBall();
        return ball ? ball->Number() : 0;
    }
    // The tutorial's results came and it counts as done, with its bingo claimed.
    void ExpectTheTutorialFinished() {
        EXPECT_GT(Controller().NumBingosClaimed, 0) << "the planned bingo was claimed";
        ASSERT_TRUE(journey->GoTo(Stop::MainMenu)) << journey->failure;
        EXPECT_TRUE(Kept::Now().tutorialDone);
    }

    Subscription penalties;
    int penalized = 0;
};

// The first start on each layout, in a language of its own.
struct Device {
    const char* name;
    bool tablet;
    const char* language;
};

class FirstStart : public NewPlayerJourney, public ::testing::WithParamInterface<Device> {};

TEST_P(FirstStart, ConsentTheTutorialItsResultsAndTheMainMenuAreAskedForOnce) {
    const Device& device = GetParam();
    const std::string shot = std::string("journey_new_player_") + device.name;
    Start(device.tablet, device.language);
    ASSERT_TRUE(journey->GoTo(Stop::Consent)) << journey->failure;
    game->Player().Shoot(shot + "_consent");
    ASSERT_TRUE(journey->GoTo(Stop::Tutorial)) << journey->failure;
    ASSERT_TRUE(journey->GoTo(Stop::TutorialResults)) << journey->failure;
    game->Player().Shoot(shot + "_tutorial_results");
    ASSERT_TRUE(journey->GoTo(Stop::MainMenu)) << journey->failure;
    const Kept kept = Kept::Now();
    EXPECT_TRUE(kept.consent);
    EXPECT_TRUE(kept.tutorialDone);
    ExpectNoErrorLogged();

    Restart();
    EXPECT_EQ(FirstPlace(), "main_menu");
    EXPECT_EQ(Kept::Now(), kept);
    game->Wait(1);  // its buttons popped in
    game->Player().Shoot(shot + "_main_menu_again");
    ExpectNoErrorLogged();
}

const Device DEVICES[] = {{"phone", false, "en"}, {"tablet", true, "ru"}};
INSTANTIATE_TEST_SUITE_P(Layouts, FirstStart, ::testing::ValuesIn(DEVICES),
                         [](const auto& info) { return info.param.name; });

// A slow newcomer: one action every few seconds. The clock stops while each step
// explains, so the tutorial waits for the player and ends in its bingo.
TEST_F(NewPlayerJourney, ASlowNewcomerWhoseClockRunsOutStillReachesTheResults) {
    StartInTheTutorial();
    ASSERT_TRUE(PlayTutorial(
        [&] {
            game->Player().ActInRound();
            // Slow while the clock runs; the steps that stop it wait anyway.
            if (!Controller().TimeFrozen) game->Wait(SLOW_PLAYER_SECONDS);
        },
        1200))
        << "the tutorial never ended: " << journey->Where();
    ExpectTheTutorialFinished();
}

// Every mistake at its first chance: a wrong daub on a square of the planned diagonal, an
// early next ball, a false claim. Each is explained; the planned bingo stays possible for
// a person who then taps each called number's square once.
TEST_F(NewPlayerJourney, EveryMistakeIsExplainedAndThePlannedBingoStaysPossible) {
    StartInTheTutorial();
    bool wrongDaub = false, earlyBall = false, falseClaim = false;
    std::set<int> tapped;
    ASSERT_TRUE(PlayTutorial([&] {
        if (game->Player().AnswerDialog() || !Controller().IsPlaying() || !Ball()) return;
        BingoCard& card = *Controller().CardAt(0);
        BingoCardSlot* diagonal = Square(Tutorial::TUTORIAL_SPACES[24]);
        BingoCardSlot* called = card.HasNumber(Ball(), false);
        if (Controller().IsPowerUpReady()) {
            game->Player().Key(SDLK_p);  // the meter step waits for it
        } else if (Highlighting()) {
            // Only the lit control takes a tap: the mistakes come once the card is clear.
            if (called)
                game->Player().Click(called->GetNode());
            else
                game->Player().Key(card.CheckBingo() ? SDLK_b : SDLK_SPACE);
        } else if (!wrongDaub && diagonal && diagonal->BingoNumber() != Ball()) {
            game->Player().Click(diagonal->GetNode());
            wrongDaub = true;
        } else if (!earlyBall && called) {
            game->Player().Key(SDLK_SPACE);
            earlyBall = true;
        } else if (!falseClaim && !card.CheckBingo()) {
            game->Player().Key(SDLK_b);
            falseClaim = true;
        } else if (card.CheckBingo()) {
            game->Player().Key(SDLK_b);
        } else if (called && tapped.insert(Ball()).second) {
            game->Player().Click(called->GetNode());
        } else {
            game->Player().Key(SDLK_SPACE);
        }
    })) << journey->Where();
    EXPECT_TRUE(wrongDaub && earlyBall && falseClaim);
    EXPECT_GE(penalized, 2) << "the early ball and the false claim each cost time";
    ExpectTheTutorialFinished();
}

// While a step darkens the card, taps on its darkened squares are no daubs: no mark, no
// penalty.
TEST_F(NewPlayerJourney, TapsOnDarkenedSquaresAreNoDaubs) {
    StartInTheTutorial();
    int strays = 0, marked = 0;
    ASSERT_TRUE(PlayTutorial([&] {
        if (Highlighting() && Controller().IsPlaying() && strays < MAX_STRAY_TAPS) {
            for (BingoCardSlot* slot : Controller().CardAt(0)->GetAllCardSlots()) {
                if (slot->BingoNumber() == 0 || slot->BingoNumber() == Ball() || slot->IsFilled() ||
                    slot->IsDaubVisible())
                    continue;
                game->Player().Click(slot->GetNode());
                game->Wait(WindowPlayer::FRAME);
                ++strays;
                if (slot->IsDaubVisible()) ++marked;
                return;
            }
        }
        game->Player().ActInRound();
    })) << journey->Where();
    EXPECT_GT(strays, 0);
    EXPECT_EQ(marked, 0) << "taps on darkened squares marked them as wrong daubs";
    EXPECT_EQ(penalized, 0) << "a stray tap on a darkened square cost time";
    ExpectTheTutorialFinished();
}

// A very slow newcomer's tutorial, its clock run out before the bingo, then a paid round of
// four cards: that round is the player's own, four cards of its own and no tutorial.
TEST_F(NewPlayerJourney, APaidRoundAfterATimedOutTutorialIsNoTutorial) {
    StartInTheTutorial();
    ASSERT_TRUE(PlayTutorial([&] {
        if (game->Player().AnswerDialog() || !Controller().IsPlaying() || !Ball()) return;
        if (BingoCardSlot* called = Controller().CardAt(0)->HasNumber(Ball(), false)) {
            game->Player().Click(called->GetNode());
        } else {
            game->Player().Key(SDLK_SPACE);
        }
        if (!Controller().TimeFrozen) game->Wait(VERY_SLOW_PLAYER_SECONDS);
    })) << journey->Where();
    ASSERT_EQ(Controller().NumBingosClaimed, 0) << "the clock ran out before the bingo";
    ASSERT_TRUE(journey->GoTo(Stop::CardSelection)) << journey->failure;
    SelectCardButton* four = Scene::FindFirst<SubMenu_Solo_SelectCard>()->CardButton(3);
    ASSERT_TRUE(four && four->IsEnabled()) << "four cards to buy";
    ASSERT_TRUE(journey->Tap(&four->GetNode()));
    ASSERT_TRUE(game->RunUntil(
        [&] { return game->Game().screens.CurrentScreenType() == KestrixScreenType::Game; }));
    ASSERT_TRUE(journey->GoTo(Stop::SoloRound) || journey->At(Stop::Tutorial)) << journey->failure;
    game->Player().Shoot("journey_paid_round_after_a_timed_out_tutorial");
    EXPECT_EQ(Controller().CurrentTutorial(), nullptr) << "the paid round replays the tutorial";
    std::set<std::vector<int>> layouts;
    for (BingoCard* card : Controller().AllCards()) {
        std::vector<int> numbers;
        for (BingoCardSlot* slot : card->GetAllCardSlots()) numbers.push_back(slot->BingoNumber());
        layouts.insert(numbers);
    }
    EXPECT_EQ(layouts.size(), 4u) << "four cards of their own";
}

// The tutorial's bingo claimed, the window closed before the results: the next start
// knows the consent and the tutorial.
TEST_F(NewPlayerJourney, QuittingAfterTheTutorialsBingoKeepsTheConsentAndTheTutorial) {
    StartInTheTutorial();
    ASSERT_TRUE(game->RunUntil(
        [&] {
            if (Controller().NumBingosClaimed > 0) return true;
            game->Player().ActInRound();
            game->Wait(Journey::PACE);
            return false;
        },
        300));
    Restart();
    EXPECT_EQ(FirstPlace(), "main_menu");
    EXPECT_TRUE(Kept::Now().consent);
    EXPECT_TRUE(Kept::Now().tutorialDone);
}

}  // namespace
}  // namespace Kestrix::Testing
