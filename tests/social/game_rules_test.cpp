// The match rules of a social game: turns, completion, winner, forfeits, rematch,
// resign, and what a new game does with its first score.
#include <gtest/gtest.h>

#include <set>

#include "backend/Global.h"
#include "profile/UserData.h"
#include "social/SocialBot.h"
#include "social/SocialWorld.h"

namespace Kestrix {
namespace {

using Testing::SocialWorldTest;

// Checks the rules of a game by putting it into a known state and asking what it reports or does
// next. Where only the scores matter, WithScores and Complete write them straight into the current
// match, which neither passes the turn nor saves anything. Where turns, saving or notifications
// matter, the tests play through RecordRoundScore and SocialBot::PlayTurn and call Settle before
// looking at what a save brings about. In both, -1 is a score not yet set and -2 a forfeit. Match
// numbers are counted across the games of a run, so the order in which a test creates games
// affects their round ids.
class GameRules : public SocialWorldTest {
  protected:
    // A game whose current match holds `scores` (player 0, player 1) round by round.
    std::shared_ptr<Game> WithScores(std::vector<std::pair<int32_t, int32_t>> scores) {
        auto game = NewGame();
        // Rounds past the end of `scores` keep the -1 of a new game. At most three pairs may be
        // given, as the match has three rounds to write to.
        for (size_t i = 0; i < scores.size(); ++i)
            game->CurrentMatch.Rounds[i].Scores = {scores[i].first, scores[i].second};
        return game;
    }
    static void Complete(Game& game) {
        // Totals of 900 against 600, so index 0 wins; ActivePlayer is left as it was.
        for (Round& round : game.CurrentMatch.Rounds) round.Scores = {300, 200};
    }
};

TEST_F(GameRules, WinnerIsTheHigherTotalOfScoresAtOrAboveZero) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> scores;
        int32_t total0, total1, winner;
    };
    // A forfeit adds nothing instead of its stored -2: in the third case player 0 has 500 + 0 +
    // 100 = 600, not 598. An equal total, as in the second case, goes to index 0.
    const std::vector<Case> cases{
        {"player 2 ahead", {{500, 450}, {300, 700}, {200, 100}}, 1000, 1250, 1},
        {"a tie goes to index 0", {{400, 300}, {400, 300}, {0, 200}}, 800, 800, 0},
        {"a forfeit counts 0", {{500, 100}, {-2, 300}, {100, 100}}, 600, 500, 0},
        {"forfeits on both sides", {{-2, -2}, {-2, 10}, {-2, -2}}, 0, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = WithScores(c.scores);
        EXPECT_TRUE(game->IsMatchComplete());
        EXPECT_EQ(Game::GetMatchScore(0, game->CurrentMatch), c.total0);
        EXPECT_EQ(Game::GetMatchScore(1, game->CurrentMatch), c.total1);
        EXPECT_EQ(game->GetWinningPlayerInd(), c.winner);
    }
}

TEST_F(GameRules, MatchIsCompleteOnlyWhenBothScoresOfTheThirdRoundAreSet) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> scores;
        bool complete;
    };
    const std::vector<Case> cases{
        {"nothing played", {}, false},
        {"rounds 1 and 2 complete", {{10, 20}, {30, 40}}, false},
        {"third round waits for player 2", {{10, 20}, {30, 40}, {50, -1}}, false},
        {"third round waits for player 1", {{10, 20}, {30, 40}, {-1, 50}}, false},
        {"a forfeit completes the round", {{10, 20}, {30, 40}, {-2, 50}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = WithScores(c.scores);
        EXPECT_EQ(game->IsMatchComplete(), c.complete);
        // A lead does not make a winner before the end: after two rounds of 10:20 and 30:40 the
        // totals are 40 against 60, yet the answer is still -1.
        if (!c.complete) {
            EXPECT_EQ(game->GetWinningPlayerInd(), -1);
        }
    }
}

TEST_F(GameRules, TurnsAlternateThroughTheRoundsInOrderAndEndWithBoth) {
    auto game = NewGame();
    EXPECT_EQ(game->ActivePlayer, 0);  // the creator plays first
    // Who may play after each of the six turns. The last one leaves the turn with both players, so
    // either may open the rematch.
    const std::vector<int32_t> expectedActive{1, 0, 1, 0, 1, Game::BOTH_PLAYERS};
    for (int turn = 0; turn < 6; ++turn) {
        SCOPED_TRACE(turn);
        // Two turns make a round: turns 0 and 1 play index 0, turns 4 and 5 play index 2.
        EXPECT_EQ(game->GetRoundToBePlayedIndex(), turn / 2);
        const bool player = turn % 2 == 0;
        if (player) {
            ASSERT_TRUE(game->RecordRoundScore(100 * (turn + 1)));
        } else {
            SocialBot::PlayTurn(*game, 55 * (turn + 1));
        }
        Settle();
        EXPECT_EQ(game->ActivePlayer, expectedActive[static_cast<size_t>(turn)]);
    }
    EXPECT_TRUE(game->IsMatchComplete());
    EXPECT_EQ(game->GetRoundToBePlayed(), nullptr);
    EXPECT_FALSE(game->RecordRoundScore(10));
    EXPECT_TRUE(log.Contains("no round left"));
}

TEST_F(GameRules, PlayingTwiceInARowIsRefused) {
    auto game = NewGame();
    ASSERT_TRUE(game->RecordRoundScore(700));
    // There is no Settle between the two calls, so the refusal does not depend on the first save
    // having been answered. The second score must neither replace the 700 nor slip into the next
    // round.
    EXPECT_FALSE(game->RecordRoundScore(900));
    EXPECT_EQ(game->CurrentMatch.Rounds[0].Scores[0], 700);
    EXPECT_EQ(game->CurrentMatch.Rounds[1].Scores[0], -1);
}

TEST_F(GameRules, RematchCountsTheWinnerAndOpensMatchNumberOne) {
    auto game = WithScores({{500, 450}, {300, 700}, {200, 100}});
    const int64_t created = game->GetCreationTime();
    // A round id is creation time, match number and round index joined by underscores. The match
    // number is 0 here because this is the first game of the run.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(game->CurrentMatch.Rounds[static_cast<size_t>(i)]._uniqueId,
                  std::to_string(created) + "_0_" + std::to_string(i));
    game->StartNextMatch();
    EXPECT_EQ(game->GetWinRecord(1), 1);
    EXPECT_EQ(game->GetWinRecord(0), 0);
    ASSERT_EQ(game->OldMatches.size(), 1u);
    EXPECT_EQ(game->OldMatches[0].Rounds[1].Scores[1], 700);
    // The signed-in player opens the rematch although the opponent won the match, 1250 to 1000.
    EXPECT_EQ(game->ActivePlayer, game->GetCurrentPlayerInd());
    for (int i = 0; i < 3; ++i) {
        const Round& round = game->CurrentMatch.Rounds[static_cast<size_t>(i)];
        EXPECT_EQ(round._uniqueId, std::to_string(created) + "_1_" + std::to_string(i));
        EXPECT_EQ(round.Scores[0], -1);
        EXPECT_EQ(round.ActionTimes[1], -1);
        EXPECT_EQ(round.NumCards, 2);
    }
}

TEST_F(GameRules, NextMatchOnAnIncompleteMatchChangesNothing) {
    auto game = WithScores({{500, 450}, {300, -1}});
    // Comparing whole stored forms covers the rounds, the win count, the old matches and the turn
    // in one check.
    const ValueMap before = game->ToStoredForm();
    game->StartNextMatch();
    EXPECT_TRUE(log.Contains("[GAME] Cannot start new match when previous match is not complete"));
    EXPECT_EQ(game->ToStoredForm(), before);
}

TEST_F(GameRules, SecondGameOfARunUsesTheNextMatchNumber) {
    // Creating this game uses up match number 0, which is why the second one starts at 1.
    auto first = NewGame();
    auto second = NewGame();
    EXPECT_EQ(second->CurrentMatch.Rounds[0]._uniqueId,
              std::to_string(second->GetCreationTime()) + "_1_0");
}

// Round ids name one match each, across the rematches of games made in the same
// second of one run.
TEST_F(GameRules, EveryMatchOfARunHasRoundIdsOfItsOwn) {
    std::vector<std::shared_ptr<Game>> games{NewGame(), NewGame()};
    // With different creation times the ids would differ by their first part alone, and the test
    // would prove nothing about match numbers.
    ASSERT_EQ(games[0]->GetCreationTime(), games[1]->GetCreationTime());
    // The games take turns opening rematches. Were the numbers counted per game, the first game's
    // rematch would take 1, which the second game's first match already has.
    for (int rematch = 0; rematch < 2; ++rematch) {
        for (auto& game : games) {
            Complete(*game);
            game->StartNextMatch();
        }
    }
    std::set<std::string> ids;
    size_t rounds = 0;
    for (const auto& game : games) {
        std::vector<Match> matches = game->OldMatches;
        matches.push_back(game->CurrentMatch);
        for (const Match& match : matches) {
            for (const Round& round : match.Rounds) {
                ids.insert(round._uniqueId);
                ++rounds;
            }
        }
    }
    // Two games of three matches with three rounds each give 18 rounds, so a repeated id would
    // make the set smaller than the count.
    EXPECT_EQ(ids.size(), rounds);
}

// A game stored by an earlier run as its second game (first match number 1) opens its
// rematch in a later run under a number none of its matches has.
TEST_F(GameRules, AStoredGamesRematchTakesANumberItsMatchesDoNotHave) {
    // The result is dropped on purpose: the call is there to use up number 0, so that `earlier`
    // gets 1.
    NewGame();
    auto earlier = NewGame();
    const std::string prefix = std::to_string(earlier->GetCreationTime()) + "_";
    ASSERT_EQ(earlier->CurrentMatch.Rounds[0]._uniqueId, prefix + "1_0");
    // The count starts over as in a new run, so by itself it could hand out a number this game has
    // already used. The rematch has to take the numbers in the game's own round ids into account,
    // and gets 2.
    Game::ResetClassState();  // the game is started again
    auto game = std::make_shared<Game>();
    game->Load(earlier->ToStoredForm());
    ASSERT_FALSE(game->LoadFailed());
    Complete(*game);
    game->StartNextMatch();
    EXPECT_EQ(game->CurrentMatch.Rounds[0]._uniqueId, prefix + "2_0");
    EXPECT_EQ(Game::MatchNumberOf(game->OldMatches[0].Rounds[2]._uniqueId), 1);
    // A middle part that is not a number gives no match number rather than 0, which is a real one.
    EXPECT_EQ(Game::MatchNumberOf("12_x_0"), std::nullopt);
}

TEST_F(GameRules, NewGameLeftInItsFirstRoundIsNeverSavedNorListed) {
    auto game = NewGame();
    EXPECT_TRUE(game->IsNew());
    // The forfeit is accepted as a score, so the call returns true, but it does not lead to a
    // save.
    ASSERT_TRUE(game->RecordRoundScore(Game::FORFEIT_SCORE));
    Settle();
    EXPECT_EQ(saveRequests, 0);
    EXPECT_TRUE(host.games.empty());
    EXPECT_FALSE(game->IsValid());
}

TEST_F(GameRules, FirstScoreSavesTheGameThenListsItAndAnnouncesTheOpponentsTurn) {
    auto game = NewGame();
    // Set after the game was created, so the notification time below is shown to count from the
    // score and not from the creation.
    platform.clock.Set(2'000'000'000);
    ASSERT_TRUE(game->RecordRoundScore(4210));
    EXPECT_TRUE(host.games.empty());  // only once the game has its id
    Settle();
    ASSERT_EQ(host.games.size(), 1u);
    EXPECT_EQ(host.games[0], game);
    EXPECT_TRUE(game->IsValid());
    EXPECT_FALSE(game->IsNew());
    EXPECT_EQ(host.profileSaves, 1);
    // The opponent's delay is at least 1800 and below 5400 seconds. With 1800, the notification
    // would be due at 2000001800.
    EXPECT_GE(game->BotUpdate, 1800);
    EXPECT_LT(game->BotUpdate, 5400);
    ASSERT_EQ(host.notifications.size(), 1u);
    const auto& notification = host.notifications[0];
    EXPECT_EQ(notification.id, "social_bot_round_played|" + std::to_string(game->BotUpdate));
    EXPECT_EQ(notification.body, "Bob played their turn. Your move!");
    EXPECT_EQ(notification.time, 2'000'000'000 + game->BotUpdate);
    // The stored game carries the delay the opponent waits.
    const ValueMap& stored = this->stored.at(*game->Id);
    EXPECT_EQ(stored.Find("botUpdate")->AsInt(), game->BotUpdate);
}

TEST_F(GameRules, ResignEndsTheGameForBothAndTheOpponentNeverPlaysOn) {
    auto game = NewGame();
    // The game needs a first score and an answered save to have an id, by which the last check
    // finds its stored form.
    ASSERT_TRUE(game->RecordRoundScore(3000));
    Settle();
    bool called = false;
    game->ResignFromGame([&called](bool, const Error&) { called = true; });
    Settle();
    EXPECT_TRUE(called);
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_EQ(game->ActivePlayer, Game::NEITHER_PLAYER);
    EXPECT_FALSE(game->GetCurrentPlayerIsActive());
    platform.clock.Advance(Game::EXPIRATION_TIME);
    // The opponent is given its chance to move after the clock has advanced; its score for round 0
    // must still be the -1 of an unplayed round.
    SocialBot::ConditionallyPlayTurn(game);
    EXPECT_EQ(game->CurrentMatch.Rounds[0].Scores[1], -1);
    EXPECT_EQ(stored.at(*game->Id).Find("activePlayer")->AsInt(), Game::NEITHER_PLAYER);
}

TEST_F(GameRules, ViewsShowTheUnseenOutcomeOfTheLastMatchFirst) {
    auto game = WithScores({{500, 450}, {300, 700}, {200, 100}});
    game->StartNextMatch();
    // Addresses are compared, not contents, since the game has to return its own match and round
    // rather than copies.
    EXPECT_EQ(&game->GetMatchToBeShown(), &game->OldMatches.back());
    EXPECT_EQ(game->GetRoundToShow(), &game->OldMatches.back().Rounds[2]);
    // Marking the last round of the finished match as seen is enough to turn the view to the
    // current match.
    game->RecordRoundSeen(game->OldMatches.back(), game->OldMatches.back().Rounds[2]);
    EXPECT_EQ(&game->GetMatchToBeShown(), &game->CurrentMatch);
    game->CurrentMatch.Rounds[0].Scores = {10, 20};
    EXPECT_EQ(game->GetRoundToShow(), &game->CurrentMatch.Rounds[0]);
}

TEST_F(GameRules, LastActionTimeFallsBackToTheFinishedMatchThenToNow) {
    platform.clock.Set(1'900'000'000);
    auto game = NewGame();
    EXPECT_EQ(game->GetLastActionTime(), 1'900'000'000);
    game->CurrentMatch.Rounds[0].ActionTimes = {1'800'000'100, 1'800'000'500};
    game->CurrentMatch.Rounds[1].ActionTimes = {1'800'000'300, -1};
    // The latest time wins wherever it stands: 1800000500 is in round 0, although round 1 has a
    // later-numbered entry of 1800000300. The -1 beside it means no action.
    EXPECT_EQ(game->GetLastActionTime(), 1'800'000'500);
    game->CurrentMatch.Rounds[2].Scores = {1, 1};
    game->CurrentMatch.Rounds[0].Scores = {1, 1};
    game->CurrentMatch.Rounds[1].Scores = {1, 1};
    game->CurrentMatch.Rounds[2].ActionTimes = {1'800'000'700, 1'800'000'900};
    // The new match has no action times yet, so the answer comes from the match just finished,
    // where 1800000900 is the latest.
    game->StartNextMatch();
    EXPECT_EQ(game->GetLastActionTime(), 1'800'000'900);
}

TEST_F(GameRules, ALockedCityIsReplacedByOneSubstituteKeptForTheGame) {
    auto game = NewGame();
    const std::string city = game->CurrentMatch.Rounds[0].Locale;
    // RecordingHost takes an empty lockedCity to mean that nothing is locked, so with an empty
    // name the lock below would have no effect.
    ASSERT_FALSE(city.empty());
    EXPECT_EQ(game->GetLocale()->CityName, city);
    host.lockedCity = city;
    const City* substitute = game->GetLocale();
    ASSERT_NE(substitute, nullptr);
    // A substitute picked anew on each call could differ from one call to the next; repeated calls
    // must return the same city.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(game->GetLocale(), substitute);
}

TEST_F(GameRules, RoundsAreDrawnAmongTheCitiesOfThePlayersLevel) {
    // The cities are drawn at random, so one draw could miss a city above the player's level;
    // repeating makes that less likely.
    for (int i = 0; i < 20; ++i) {
        for (const std::string& name : Game::GetRandomLocales(3)) {
            const City& city = GameDataManager::GetCityById(name);
            EXPECT_LE(city.LevelNeeded, Global::CurrentUserData().GetLevel()) << name;
        }
    }
}

TEST_F(GameRules, RoundCompletedFieldsOfSoloAndSocialRounds) {
    auto fields = [](Game* game) {
        AppEvent::RoundCompletedParams params;
        Game::AddRoundCompletedFields(game, params);
        return params;
    };
    // A null game stands for a solo round, which has round number 0.
    const auto solo = fields(nullptr);
    EXPECT_EQ(solo.typeOfGame, "solo");
    EXPECT_EQ(solo.round, 0);
    EXPECT_TRUE(solo.originator);

    auto game = WithScores({{500, 450}, {300, -1}});
    const auto social = fields(game.get());
    EXPECT_EQ(social.typeOfGame, "social");
    // Rounds are reported counting from 1: index 1, where the opponent's score is still missing,
    // is round 2.
    EXPECT_EQ(social.round, 2);
    EXPECT_TRUE(social.originator);
    // The match is unfinished, so GetWinningPlayerInd would give -1; `won` goes by the running
    // totals instead, 500 + 300 against 450.
    EXPECT_TRUE(social.won);  // 800 against 450
    EXPECT_FALSE(social.rematch);
    EXPECT_TRUE(social.socialBot);

    auto behind = WithScores({{100, 450}});
    EXPECT_FALSE(fields(behind.get()).won);
}

}  // namespace
}  // namespace Kestrix
