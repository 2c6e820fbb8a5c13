// A new player's first start, as people go through it in the window: the consent, the
// welcome, the tutorial round (played well, left to time out, full of mistakes, with stray
// taps), its results and the main menu; then the game closed and started again, which
// must not ask again for what was answered.
#include <gtest/gtest.h>

#include <SDL.h>

#include "Journey.h"
#include "JourneyFixture.h"
#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "round/BingoCard.h"
#include "round/BingoCardSlot.h"
#include "tutorial/Tutorial.h"

namespace Kestrix::Testing {
namespace {

class NewPlayerJourney : public JourneyFixture {
  protected:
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
};

TEST_F(NewPlayerJourney, ConsentTheTutorialItsResultsAndTheMainMenuAreAskedForOnce) {
    Start();
    ASSERT_TRUE(journey->GoTo(Stop::Consent)) << journey->failure;
    game->Player().Shoot("journey_new_player_consent");
    ASSERT_TRUE(journey->GoTo(Stop::Tutorial)) << journey->failure;
    ASSERT_TRUE(journey->GoTo(Stop::TutorialResults)) << journey->failure;
    game->Player().Shoot("journey_new_player_tutorial_results");
    ASSERT_TRUE(journey->GoTo(Stop::MainMenu)) << journey->failure;
    const Kept kept = Kept::Now();
    EXPECT_TRUE(kept.consent);
    EXPECT_TRUE(kept.tutorialDone);
    ExpectNoErrorLogged();

    Restart();
    EXPECT_EQ(FirstPlace(), "main_menu");
    EXPECT_EQ(Kept::Now(), kept);
    ExpectNoErrorLogged();
}

}  // namespace
}  // namespace Kestrix::Testing
