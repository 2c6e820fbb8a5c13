// A social game's stored form as the game writes it, kept by the real service on every
// storage and read back by the game to the same game.
#include <gtest/gtest.h>

#include "base/ValueJson.h"
#include "social/Game.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// Sends the stored form of a half-played game over HTTP to a real server, fetches it by the id the
// save returned and loads it into a second game. PlayedGame builds the game by writing its fields,
// ToStoredForm feeds object.set, and Load takes what object.get gives back. The final checks write
// the loaded game again and compare it with the form that was sent. The suite is set up for both
// SQLite and PostgreSQL.
class SocialGameStorage : public BackendTest {};
KESTRIX_ALL_STORAGES(SocialGameStorage);

// A game one match and two rounds in, with times and seeds beyond 32 bits.
std::shared_ptr<Kestrix::Game> PlayedGame(const std::string& playerId) {
    auto game = std::make_shared<Kestrix::Game>();
    SocialBotUser me;
    me.Id = playerId;
    me.Name = "Ada";
    SocialBotUser bob = SocialBotUser::Make("Bob", "https://pics.example/bob.png", 4'102'444'800,
                                            4'102'444'801, 17, 2);
    game->Player1 = me;
    game->Player2 = bob;
    auto match = [](int32_t number, int32_t played) {
        Match m;
        for (int i = 0; i < Match::NUM_ROUNDS; ++i) {
            // The seed is too wide for 32 bits: cut down to them, 5000000000 would come back as
            // 705032704. The times fit unsigned but not signed 32 bits.
            Round round = Kestrix::Game::MakeNewRound(
                "paris", 2, 5'000'000'000 + i,
                "1800000000_" + std::to_string(number) + "_" + std::to_string(i));
            if (i < played) {
                round.Scores = {4000 + 10 * i, i == 1 ? Kestrix::Game::FORFEIT_SCORE : 3990};
                round.ActionTimes = {4'102'444'800 + i, 4'102'444'900 + i};
                round.HasSeenOutcome = {true, i == 0};
            }
            m.Rounds.push_back(round);
        }
        return m;
    };
    game->OldMatches.push_back(match(0, 3));
    game->CurrentMatch = match(1, 2);
    game->ActivePlayer = 0;
    game->BotUpdate = 4321;
    return game;
}

TEST_P(SocialGameStorage, StoredFormComesBackUnchanged) {
    Player player = Server().Register("social-device");
    TestClient client = Server().ClientFor(player);
    auto game = PlayedGame(player.appUserId);
    const ValueMap form = game->ToStoredForm();

    Reply saved = client.Call("object.set", NewGame(ToJson(Value(form))));
    ASSERT_EQ(saved.Error(), 0) << saved.raw;
    Reply fetched =
        client.Call("object.get", Json{{"id", saved.Data()["id"]}, {"className", "Game"}});
    ASSERT_EQ(fetched.Error(), 0) << fetched.raw;

    auto back = std::make_shared<Kestrix::Game>();
    back->Load(FromJson(fetched.Data()["data"]).AsMap());
    EXPECT_FALSE(back->LoadFailed());
    // Equal texts cannot reveal a field that ToStoredForm leaves out, so the next two checks read
    // the loaded game directly.
    EXPECT_EQ(ToJsonText(Value(back->ToStoredForm())), ToJsonText(Value(form)));
    EXPECT_EQ(back->CurrentMatch.Rounds[1].Scores[1], Kestrix::Game::FORFEIT_SCORE);
    EXPECT_EQ(back->Player2->LastLoginTime, 4'102'444'800);
}

}  // namespace
}  // namespace Kestrix::Server::Testing
