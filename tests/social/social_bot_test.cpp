// The simulated opponent: its scores around the player's, its turns after their delay
// on the game's clock (also across a restart), scheduled challenges becoming games,
// their notifications, and the opponent of a new game.
#include <gtest/gtest.h>

#include <algorithm>

#include "profile/Preferences.h"
#include "social/SocialBot.h"
#include "social/SocialWorld.h"

namespace Kestrix {
namespace {

using Testing::SocialWorldTest;

using SocialBots = SocialWorldTest;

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
        rounds[0].Scores = {c.round == 1 ? c.playerScore : 100, c.round > 0 ? 100 : -1};
        if (c.round >= 1)
            rounds[1].Scores = {c.round == 2 ? c.playerScore : 100, c.round > 1 ? 100 : -1};
        if (c.round == 2) rounds[2].Scores = {50, -1};
        ASSERT_EQ(game->GetRoundToBePlayedIndex(), c.round);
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
    for (auto [drawn, recorded] :
         std::vector<std::pair<int32_t, int32_t>>{{-15, -10}, {4599, 4590}, {9, 0}, {5990, 5990}}) {
        auto game = NewGame();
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
    platform.clock.Advance(delay - 1);
    SocialBot::ConditionallyPlayTurn(game);
    EXPECT_EQ(game->CurrentMatch.Rounds[0].Scores[1], -1);
    EXPECT_FALSE(game->GetCurrentPlayerIsActive());

    // The game is closed: what the backend holds is read by a fresh client, days later.
    ValueMap data = stored.at(*game->Id);
    data.Set("player1", Value(Session::CurrentUser));
    game.reset();
    platform.clock.Advance(3 * 24 * 3600);
    auto reopened = std::make_shared<Game>();
    reopened->Load(data);
    SocialBot::ConditionallyPlayTurn(reopened);
    const Round& first = reopened->CurrentMatch.Rounds[0];
    EXPECT_NE(first.Scores[1], -1);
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
        platform.device.SetDebugBuild(true);
        Preferences::SetPref("fastBotTurns", true);
        platform.device.SetDebugBuild(debug);
        auto game = NewGame();
        game->CurrentMatch.Rounds[0].Scores[0] = 500;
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
    const BotGame soon = host.botGames[0];
    EXPECT_EQ(soon.StartTime, 2'000'000'600);
    EXPECT_GE(soon.User.NumNormalPowerups, 10);
    EXPECT_LT(soon.User.NumNormalPowerups, 20);
    ASSERT_EQ(host.notifications.size(), 2u);
    EXPECT_EQ(host.notifications[0].id, "social_bot_start_reminder_1");
    EXPECT_EQ(host.notifications[0].body, soon.User.Name + " challenged you to a bingo match!");
    EXPECT_EQ(host.notifications[0].time, 2'000'000'600);

    platform.clock.Advance(601);
    SocialBot::ConditionallyCreateGames();
    Settle();
    ASSERT_EQ(host.botGames.size(), 1u);  // the later challenge waits
    EXPECT_EQ(host.botGames[0].StartTime, 2'000'007'200);
    ASSERT_EQ(host.games.size(), 1u);
    const auto& game = host.games[0];
    EXPECT_EQ(game->GetOtherPlayer()->Name, soon.User.Name);
    const int32_t opening = game->CurrentMatch.Rounds[0].Scores[1];
    EXPECT_GE(opening, 3400);
    EXPECT_LE(opening, 4590);
    EXPECT_EQ(game->CurrentMatch.Rounds[0].Scores[0], -1);
    EXPECT_TRUE(game->GetCurrentPlayerIsActive());
    EXPECT_EQ(game->GetRoundToBePlayedIndex(), 0);
}

TEST_F(SocialBots, NoChallengeWhenSocialBotsAreOff) {
    SetGlobal("social_bot_on", false);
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
    SocialBot::FindOpponent([&](std::optional<SocialBotUser> user) { opponent = user; });
    ASSERT_TRUE(opponent);
    EXPECT_EQ(opponent->Id, "u42");
    EXPECT_TRUE(opponent->IsSocialBotUser);

    host.randomUser.reset();
    opponent.reset();
    SocialBot::FindOpponent([&](std::optional<SocialBotUser> user) { opponent = user; });
    ASSERT_TRUE(opponent);
    EXPECT_TRUE(opponent->Id.empty());
    const auto* details = GameDataManager::GetSocialBotDetails();
    ASSERT_NE(details, nullptr);
    bool known = false;
    for (const auto& [key, detail] : *details) known = known || detail->Name == opponent->Name;
    EXPECT_TRUE(known) << opponent->Name;
}

}  // namespace
}  // namespace Kestrix
