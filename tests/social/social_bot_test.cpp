// The simulated opponent: its scores around the player's, its turns after their delay
// on the game's clock (also across a restart), scheduled challenges becoming games,
// their notifications, and the opponent of a new game.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "backend/Global.h"
#include "profile/Preferences.h"
#include "profile/UserData.h"
#include "social/SocialBot.h"
#include "social/SocialWorld.h"

namespace Kestrix {
namespace {

using Testing::SocialWorldTest;

using SocialBots = SocialWorldTest;

// Rounds 1 and 2 draw an offset from [-600, 600), so 4000 gives 3400 to 4599 and 3450 gives 2850
// to 4049. Round 3 subtracts [0, 600) from the player's round 2, so 2000 gives 1401 to 2000, and a
// 0 stays 0 instead of turning negative.
TEST_F(SocialBots, ScoresAreDrawnAroundThePlayersOwn) {
    struct Case {
        const char* name;
        int32_t round;
        int32_t playerScore;  // the player's round 1 (for round 2) or round 2 (for round 3)
        int32_t low, high;    // the draw's range, both ends included
    };
    // Shipped globals: base 4000, increment 600.
    const std::vector<Case> cases{
        {"round 1 around the base score", 0, 0, 3400, 4599},
        {"round 2 around the player's round 1", 1, 3450, 2850, 4049},
        {"round 3 at most the player's round 2", 2, 2000, 1401, 2000},
        {"round 3 after a round 2 of 0", 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = NewGame();
        auto& rounds = game->CurrentMatch.Rounds;
        // The rounds before the tested one get both scores, and the tested one only the player's,
        // so the opponent is next. The filler values 100 and 50 differ from the score the draw
        // should use, so reading the wrong round would shift the range.
        rounds[0].Scores = {c.round == 1 ? c.playerScore : 100, c.round > 0 ? 100 : -1};
        if (c.round >= 1)
            rounds[1].Scores = {c.round == 2 ? c.playerScore : 100, c.round > 1 ? 100 : -1};
        if (c.round == 2) rounds[2].Scores = {50, -1};
        // The set-up above is checked first, as the ranges hold only for the intended round.
        ASSERT_EQ(game->GetRoundToBePlayedIndex(), c.round);
        // Both start values lie far outside the possible scores, so the first draw replaces them.
        int32_t lowest = 1 << 30, highest = -(1 << 30);
        for (int i = 0; i < 20000; ++i) {
            const int32_t score = SocialBot::DrawScore(*game, c.round);
            lowest = std::min(lowest, score);
            highest = std::max(highest, score);
        }
        EXPECT_EQ(lowest, c.low);  // 20000 draws over at most 1200 values reach both ends
        EXPECT_EQ(highest, c.high);
    }
}

TEST_F(SocialBots, RecordedScoresTruncateTowardZero) {
    // Recorded scores are multiples of ten. Integer division turns -15 into -1 and then -10, where
    // rounding down would give -20.
    for (auto [drawn, recorded] :
         std::vector<std::pair<int32_t, int32_t>>{{-15, -10}, {4599, 4590}, {9, 0}, {5990, 5990}}) {
        auto game = NewGame();
        // The player's score is put in by hand and the active player is not moved on. PlayTurn
        // still records, so it is up to its callers to check whose turn it is.
        game->CurrentMatch.Rounds[0].Scores[0] = 100;
        SocialBot::PlayTurn(*game, drawn);
        EXPECT_EQ(game->CurrentMatch.Rounds[0].Scores[1], recorded) << drawn;
    }
}

TEST_F(SocialBots, TurnComesDueAfterItsDelayAlsoAcrossARestart) {
    platform.clock.Set(2'000'000'000);
    auto game = NewGame();
    ASSERT_TRUE(game->RecordRoundScore(3450));
    Settle();
    const int64_t delay = game->BotUpdate;
    ASSERT_GE(delay, 1800);
    // One second before the delay is over the turn must not happen yet, which pins the limit
    // exactly.
    platform.clock.Advance(delay - 1);
    SocialBot::ConditionallyPlayTurn(game);
    EXPECT_EQ(game->CurrentMatch.Rounds[0].Scores[1], -1);
    EXPECT_FALSE(game->GetCurrentPlayerIsActive());

    // The game is closed: what the backend holds is read by a fresh client, days later.
    ValueMap data = stored.at(*game->Id);
    // The checks below expect the current user to be player index 0, so the user's id is put into
    // the stored data before loading.
    data.Set("player1", Value(Session::CurrentUser));
    // The live game is dropped, so the turn below can rest only on what was stored.
    game.reset();
    platform.clock.Advance(3 * 24 * 3600);
    auto reopened = std::make_shared<Game>();
    reopened->Load(data);
    SocialBot::ConditionallyPlayTurn(reopened);
    const Round& first = reopened->CurrentMatch.Rounds[0];
    EXPECT_NE(first.Scores[1], -1);
    // The late turn is stamped with the moment it is played, not with the moment days earlier when
    // it fell due.
    EXPECT_EQ(first.ActionTimes[1], platform.clock.NowUtcSeconds());
    EXPECT_EQ(reopened->ActivePlayer, 0);
    EXPECT_TRUE(reopened->GetCurrentPlayerIsActive());
    // One turn only: the next is the player's.
    SocialBot::ConditionallyPlayTurn(reopened);
    EXPECT_EQ(reopened->CurrentMatch.Rounds[1].Scores[1], -1);
}

TEST_F(SocialBots, FastTurnsSwitchPlaysAtOnceInDebugBuildsOnly) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        // The preference is set under a debug build in both passes, and only then is the build
        // type chosen. The passes therefore differ just in the build the turn is played under.
        platform.device.SetDebugBuild(true);
        Preferences::SetPref("fastBotTurns", true);
        platform.device.SetDebugBuild(debug);
        auto game = NewGame();
        game->CurrentMatch.Rounds[0].Scores[0] = 500;
        // The player has only just acted and the delay is an hour, so the turn is not due by time
        // and only the switch can bring it forward.
        game->CurrentMatch.Rounds[0].ActionTimes[0] = platform.clock.NowUtcSeconds();
        game->ActivePlayer = 1;
        game->BotUpdate = 3600;
        SocialBot::ConditionallyPlayTurn(game);
        EXPECT_EQ(game->CurrentMatch.Rounds[0].Scores[1] != -1, debug);
    }
}

TEST_F(SocialBots, ChallengesBecomeGamesAtTheirStartTimeInOrder) {
    platform.clock.Set(2'000'000'000);
    ASSERT_TRUE(SocialBot::StartGameNotif(SocialBot::START_GAME_REMINDER_1, 600));
    ASSERT_TRUE(SocialBot::StartGameNotif(SocialBot::START_GAME_REMINDER_2, 7200));
    ASSERT_EQ(host.botGames.size(), 2u);
    // This is a copy, because the entry leaves the queue once the challenge becomes a game and its
    // name is still needed afterwards.
    const BotGame soon = host.botGames[0];
    // The start time is absolute, now plus the 600 seconds asked for, and the notification is set
    // for the same moment.
    EXPECT_EQ(soon.StartTime, 2'000'000'600);
    EXPECT_GE(soon.User.NumNormalPowerups, 10);
    EXPECT_LT(soon.User.NumNormalPowerups, 20);
    ASSERT_EQ(host.notifications.size(), 2u);
    EXPECT_EQ(host.notifications[0].id, "social_bot_start_reminder_1");
    EXPECT_EQ(host.notifications[0].body, soon.User.Name + " challenged you to a bingo match!");
    EXPECT_EQ(host.notifications[0].time, 2'000'000'600);

    // One second past the first start time is still far from the second, at 7200.
    platform.clock.Advance(601);
    SocialBot::ConditionallyCreateGames();
    Settle();
    ASSERT_EQ(host.botGames.size(), 1u);  // the later challenge waits
    EXPECT_EQ(host.botGames[0].StartTime, 2'000'007'200);
    ASSERT_EQ(host.games.size(), 1u);
    const auto& game = host.games[0];
    EXPECT_EQ(game->GetOtherPlayer()->Name, soon.User.Name);
    // The challenger has already played the opening round. Its draw of 3400 to 4599 is recorded in
    // tens, hence the upper end of 4590.
    const int32_t opening = game->CurrentMatch.Rounds[0].Scores[1];
    EXPECT_GE(opening, 3400);
    EXPECT_LE(opening, 4590);
    EXPECT_EQ(game->CurrentMatch.Rounds[0].Scores[0], -1);
    EXPECT_TRUE(game->GetCurrentPlayerIsActive());
    // Round 0 is still the one to play, because the player's half of it is open.
    EXPECT_EQ(game->GetRoundToBePlayedIndex(), 0);
}

TEST_F(SocialBots, NoChallengeWhenSocialBotsAreOff) {
    SetGlobal("social_bot_on", false);
    // The refusal must leave nothing behind: a notification without a queued game would announce a
    // match that never comes.
    EXPECT_FALSE(SocialBot::StartGameNotif(SocialBot::INSTALL_NOTIF, 60));
    EXPECT_TRUE(host.botGames.empty());
    EXPECT_TRUE(host.notifications.empty());
}

TEST_F(SocialBots, NewGameOpponentIsARandomUserOrElseASimulatedOne) {
    SocialBotUser found;
    found.Id = "u42";
    found.Name = "Grace Hopper";
    host.randomUser = found;
    std::optional<SocialBotUser> opponent;
    // The callback has run by the time the call returns, as the result is read without Settle.
    SocialBot::FindOpponent([&](std::optional<SocialBotUser> user) { opponent = user; });
    ASSERT_TRUE(opponent);
    EXPECT_EQ(opponent->Id, "u42");
    // Even a real user is marked as simulated: the id and name are theirs, but the turns are
    // played by the bot.
    EXPECT_TRUE(opponent->IsSocialBotUser);

    host.randomUser.reset();
    // The earlier result is cleared, so a callback that never ran could not pass unnoticed.
    opponent.reset();
    SocialBot::FindOpponent([&](std::optional<SocialBotUser> user) { opponent = user; });
    ASSERT_TRUE(opponent);
    // An empty id tells a made-up opponent from a real user.
    EXPECT_TRUE(opponent->Id.empty());
    const auto* details = GameDataManager::GetSocialBotDetails();
    ASSERT_NE(details, nullptr);
    bool known = false;
    for (const auto& [key, detail] : *details) known = known || detail->Name == opponent->Name;
    EXPECT_TRUE(known) << opponent->Name;
}

// Many opponents' recorded scores with the parameters of the rules' own example
// (base 5000, increment 1000): each round's scores follow the rule's uniform draw
// (recorded in steps of 10), bucket by bucket.
TEST_F(SocialBots, RecordedScoresFollowTheirDrawsDistribution) {
    // The rule reads these globals when it draws, so they are changed before any score is drawn.
    SetGlobal("base_bot_score", 5000);
    SetGlobal("base_bot_score_increment", 1000);
    struct Case {
        const char* name;
        int32_t round, playerScore;
        int32_t low, high;  // recorded scores, both ends included
        // This restates the rule independently of DrawScore, so the expected counts do not come
        // from the code under test. In round 3 the draw is subtracted, and 2000 - 999 = 1001 is
        // recorded as 1000, the low end.
        std::function<int32_t(int32_t)>
            score;  // the score for a draw d of [-1000, 1000) resp. [0, 1000)
        int32_t drawLow;
    };
    const std::vector<Case> cases{
        {"round 1 around the base score", 0, 0, 4000, 5990, [](int32_t d) { return 5000 + d; },
         -1000},
        {"round 2 around the player's 3450", 1, 3450, 2450, 4440,
         [](int32_t d) { return 3450 + d; }, -1000},
        {"round 3 below the player's 2000", 2, 2000, 1000, 2000, [](int32_t d) { return 2000 - d; },
         0},
    };
    constexpr int DRAWS = 20000, BUCKETS = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = NewGame();
        auto& rounds = game->CurrentMatch.Rounds;
        rounds[0].Scores = {c.round == 1 ? c.playerScore : 100, c.round > 0 ? 100 : -1};
        if (c.round >= 1)
            rounds[1].Scores = {c.round == 2 ? c.playerScore : 100, c.round > 1 ? 100 : -1};
        if (c.round == 2) rounds[2].Scores = {50, -1};
        // The last recorded value covers a step of ten, so 10 is added to the range: (5990 + 10 -
        // 4000) / 20 = 100 for round 1, and 50.5 for round 3.
        const double width = static_cast<double>(c.high + 10 - c.low) / BUCKETS;
        auto bucket = [&](int32_t score) {
            // The upper clamp keeps the index inside the buckets whatever the floating-point
            // division gives.
            return std::min(BUCKETS - 1, static_cast<int>((score - c.low) / width));
        };
        // What each bucket should hold: every draw of the rule's range, equally likely.
        std::vector<double> expected(BUCKETS, 0);
        const int32_t range = c.drawLow < 0 ? 2000 : 1000;
        // Every possible draw is counted because the buckets need not be equally full. In round 3
        // only d = 0 gives 2000, while 1990 comes from ten draws, 1 to 10.
        for (int32_t d = c.drawLow; d < c.drawLow + range; ++d)
            expected[static_cast<size_t>(bucket(c.score(d) / 10 * 10))] +=
                static_cast<double>(DRAWS) / range;
        std::vector<int> counts(BUCKETS, 0);
        for (int i = 0; i < DRAWS; ++i) {
            // DrawScore returns the unrounded value, so the truncation done on recording is
            // repeated here.
            const int32_t score = SocialBot::DrawScore(*game, c.round) / 10 * 10;
            // These two must stop the test, as a score below the range could index outside the
            // counts.
            ASSERT_GE(score, c.low);
            ASSERT_LE(score, c.high);
            ++counts[static_cast<size_t>(bucket(score))];
        }
        double chiSquare = 0;
        for (int b = 0; b < BUCKETS; ++b) {
            const double e = expected[static_cast<size_t>(b)];
            chiSquare +=
                (counts[static_cast<size_t>(b)] - e) * (counts[static_cast<size_t>(b)] - e) / e;
        }
        // The counts add up to DRAWS, so only 19 of the 20 buckets can vary freely. The draws are
        // random, which is why the limit leaves wide room for chance.
        EXPECT_LT(chiSquare, 45.3) << "19 degrees of freedom, p = 0.0005";
    }
}

TEST_F(SocialBots, NotificationTextsComeInThePlayersLanguageWithTheOpponentsName) {
    struct Case {
        const char* language;
        const char* challenge;
        const char* playedTurn;
    };
    const std::vector<Case> cases{
        {"en", "Bob challenged you to a bingo match!", "Bob played their turn. Your move!"},
        {"de", "Bob fordert dich zu einem Bingo-Duell heraus!", "Bob hat gespielt. Du bist dran!"},
        {"ja", "Bobさんからビンゴ対戦の挑戦が届きました！",
         "Bobさんがプレイしました。あなたの番です！"},
    };
    const auto* details = GameDataManager::GetSocialBotDetails();
    ASSERT_NE(details, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The texts are looked up when a notification is scheduled, so the language is loaded
        // before each pass.
        localization.Load(std::string(KESTRIX_SOURCE_DIR) + "/content/strings", c.language);
        // Both lists are emptied so that the sizes and indexes below start from zero in each
        // language.
        host.notifications.clear();
        host.botGames.clear();
        ASSERT_TRUE(SocialBot::StartGameNotif(SocialBot::INSTALL_NOTIF, 60));
        ASSERT_EQ(host.notifications.size(), 1u);
        std::string challenge = c.challenge;
        // The challenger is drawn at random, so the placeholder name is swapped for the real one.
        // This works because every text begins with the three bytes of "Bob". The text for a
        // played turn needs no swap, since NewGame's opponent has that name.
        challenge.replace(0, 3, host.botGames[0].User.Name);
        EXPECT_EQ(host.notifications[0].body, challenge);
        EXPECT_EQ(host.notifications[0].id, "social_bot_install");

        auto game = NewGame();
        ASSERT_TRUE(game->RecordRoundScore(1200));
        Settle();
        ASSERT_EQ(host.notifications.size(), 2u);
        EXPECT_EQ(host.notifications[1].body, c.playedTurn);
        // The opponent's own turn announces nothing.
        game->BotUpdate = 0;
        // With a delay of 0 the turn is due at once, and the count must stay at two after it.
        SocialBot::ConditionallyPlayTurn(game);
        Settle();
        EXPECT_EQ(host.notifications.size(), 2u);
    }
}

// The game was closed for days: at the next start the refresh plays, in each listed
// game, the one turn of the opponent's that fell due, and leaves the others.
TEST_F(SocialBots, TurnsThatFellDueWhileClosedArePlayedAtTheNextRefresh) {
    platform.clock.Set(2'000'000'000);
    std::vector<std::shared_ptr<Game>> played;
    for (int i = 0; i < 3; ++i) {
        played.push_back(NewGame());
        ASSERT_TRUE(played.back()->RecordRoundScore(1000 * (i + 1)));
        // Each game has to be saved before the next step, because its id and stored form are used
        // below.
        Settle();
    }
    // The last one was played later, and its opponent's delay has not passed by the
    // time the game starts again.
    platform.clock.Advance(10'000);
    auto late = NewGame();
    ASSERT_TRUE(late->RecordRoundScore(900));
    Settle();
    played.push_back(late);

    std::vector<ValueMap> kept;
    // The stored forms are copied in the order the games were played, so index 3 stays the late
    // one.
    for (const auto& game : played) {
        ValueMap data = stored.at(*game->Id);
        data.Set("player1", Value(Session::CurrentUser));
        kept.push_back(std::move(data));
    }
    played.clear();
    // The late game is now 60 seconds short of its delay. The others have waited at least 10000 +
    // 1800 - 60 = 11740 seconds, well past the longest delay of under 5400.
    platform.clock.Advance(late->BotUpdate - 60);

    UserData& profile = Global::CurrentUserData();
    std::vector<std::shared_ptr<Game>> reopened;
    for (const ValueMap& data : kept) {
        auto game = std::make_shared<Game>();
        game->Load(data);
        // The refresh goes through the profile's list, so a game that was only loaded would not
        // get its turn.
        profile.AddGame(game);
        reopened.push_back(game);
    }
    bool refreshed = false;
    profile.UpdateFromMessages([&] { refreshed = true; });
    Settle();
    EXPECT_TRUE(refreshed);
    for (size_t i = 0; i < reopened.size(); ++i) {
        SCOPED_TRACE(i);
        const Game& game = *reopened[i];
        const bool due = i < 3;
        EXPECT_EQ(game.CurrentMatch.Rounds[0].Scores[1] != -1, due);
        EXPECT_EQ(game.CurrentMatch.Rounds[1].Scores[1], -1);  // one turn, not more
        // A played turn hands the game back to the player, while the late game still waits for the
        // opponent.
        EXPECT_EQ(game.ActivePlayer, due ? 0 : 1);
    }
}

}  // namespace
}  // namespace Kestrix
