// A social round in the round controller: two cards in the round's city, and the
// score written into the game's current round when the round ends or is left.
#include <gtest/gtest.h>

#include "social/BotGame.h"
#include "social/Game.h"
#include "support/RoundWorld.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

class SocialRound : public Testing::RoundTest {
  protected:
    SocialRound() {
        auto city = [](const char* name) {
            return Json{{"asset_version", 1},   {"card_cost", 2},     {"cards_number", 4},
                        {"city", name},         {"description", "d"}, {"friendly_name", name},
                        {"image_prefix", name}, {"level_needed", 1},  {"music", "m"}};
        };
        SetRecords("Cities",
                   Json{{"san_francisco", city("san_francisco")}, {"new_york", city("new_york")}});
    }

    // A game whose first round is played in `city`, started as the social menu does.
    std::shared_ptr<Game> StartSocialRound(const std::string& city) {
        auto socialGame = Game::Create(SocialBotUser::Make("Bob", "", 0, 0, 12, 0));
        socialGame->CurrentMatch.Rounds[0].Locale = city;
        Controller().NewGame(2, socialGame);
        game->screens.ShowScreen(KestrixScreenType::Game, TransitionSlideDirection::FromRight);
        for (int i = 0; i < 60 * 10 && !Controller().HasStarted(); ++i) Step();
        return socialGame;
    }
};

TEST_F(SocialRound, PlaysTwoCardsInTheRoundsCityAndRecordsTheScoreAtTheEnd) {
    {
        // Not the first city of the display order, which a round without one plays in.
        const std::string city = "new_york";
        auto socialGame = StartSocialRound(city);
        ASSERT_TRUE(Controller().HasStarted());
        EXPECT_TRUE(Controller().IsOnline());
        EXPECT_EQ(Controller().CurrentGame, socialGame);
        EXPECT_EQ(Controller().ActiveCards(), 2);
        EXPECT_EQ(Controller().GetCity()->CityName, city);
        Controller().AddScore(1230);
        const int score = Controller().GetScore();
        Controller().FinishGame();
        EXPECT_EQ(socialGame->CurrentMatch.Rounds[0].Scores[0], score);
        EXPECT_EQ(socialGame->ActivePlayer, 1);  // the opponent's turn
    }
}

TEST_F(SocialRound, LeavingTheRoundRecordsAForfeit) {
    auto socialGame = StartSocialRound("new_york");
    ASSERT_TRUE(Controller().HasStarted());
    Controller().LeaveRound();
    EXPECT_EQ(socialGame->CurrentMatch.Rounds[0].Scores[0], Game::FORFEIT_SCORE);
    EXPECT_FALSE(socialGame->IsValid());  // a new game left at once is never saved
}

TEST_F(SocialRound, ARoundOnACompleteMatchOpensTheRematch) {
    auto socialGame = Game::Create(SocialBotUser::Make("Bob", "", 0, 0, 12, 0));
    for (Round& round : socialGame->CurrentMatch.Rounds) round.Scores = {10, 20};
    Controller().NewGame(2, socialGame);
    EXPECT_EQ(socialGame->OldMatches.size(), 1u);
    EXPECT_EQ(socialGame->GetWinRecord(1), 1);
    EXPECT_EQ(socialGame->GetRoundToBePlayedIndex(), 0);
}

}  // namespace
}  // namespace Kestrix
