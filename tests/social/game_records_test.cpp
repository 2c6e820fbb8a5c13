// The stored form of social games: exactly the keys and kinds the backend keeps, read
// back to the same game, and damaged forms loaded as far as they go without a crash.
#include <gtest/gtest.h>

#include "profile/Cache.h"
#include "social/SocialBot.h"
#include "social/SocialWorld.h"

namespace Kestrix {
namespace {

using Testing::SocialWorldTest;

// An account known only by its id: the server no longer resolves it.
Value UnresolvedAccount(const std::string& id) {
    auto account = std::make_shared<ObjectBase>("_ZUAppUser");
    // No "user" entry is set, unlike on the account SocialWorldTest signs in, so a player record
    // made from this one has no name to take and the case below expects "Anonymous".
    account->Id = id;
    return Value(account);
}

// Plays games through the same calls the rules use, then feeds their forms, sound or altered, to
// Load on a fresh Game. Tests that alter a form start from a sound one and change the members
// under test, so a different result can be traced to them.
class GameRecords : public SocialWorldTest {
  protected:
    // A game two matches in: one finished match and two rounds of the next.
    std::shared_ptr<Game> PlayedGame() {
        auto game = NewGame();
        // Even turns are the signed-in player's, odd ones the opponent's. Turns 0 to 5 fill the
        // three rounds of the first match, the rematch opens after turn 5, and turns 6 to 9 fill
        // rounds 0 and 1 of it. StartNextMatch gives the turn back to the signed-in player, so
        // turn 6 keeps the even and odd pattern.
        for (int turn = 0; turn < 10; ++turn) {
            platform.clock.Advance(3600);
            if (turn % 2 == 0) {
                game->RecordRoundScore(1000 + turn);
            } else {
                SocialBot::PlayTurn(*game, 990 + turn * 10);
            }
            // The game gets its id from the answer to its first save, and the tests look it up in
            // `stored` by that id, so the requests have to be answered before going on.
            Settle();
            if (game->IsMatchComplete()) game->StartNextMatch();
        }
        Settle();
        return game;
    }

    static std::shared_ptr<Game> Loaded(const ValueMap& data) {
        // The game is returned even when loading failed; the caller has to ask LoadFailed().
        auto game = std::make_shared<Game>();
        game->Load(data);
        return game;
    }
};

TEST_F(GameRecords, StoredFormHasTheKeysAndKindsTheBackendKeeps) {
    auto game = PlayedGame();
    const ValueMap form = game->ToStoredForm();
    // The keys are gathered in the map's own order and compared as a vector, so a changed order
    // fails here just as a missing or extra key does.
    std::vector<std::string> keys;
    for (const auto& [key, value] : form) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"player1", "player2", "currentMatch", "winCount",
                                              "isCompleted", "activePlayer", "creationTime",
                                              "botUpdate", "oldMatches"}));
    // Player 1 is the signed-in account's save parameters, player 2 the simulated
    // opponent's form.
    const ValueMap& me = form.Find("player1")->AsMap();
    EXPECT_EQ(me.Find("className")->AsText(), "_ZUAppUser");
    EXPECT_EQ(me.Find("id")->AsText(), "me");
    EXPECT_TRUE(me.Find("version")->IsInt());
    const ValueMap& bob = form.Find("player2")->AsMap();
    EXPECT_EQ(bob.Find("name")->AsText(), "Bob");
    EXPECT_TRUE(bob.Find("isSocialBotUser")->AsBool());
    EXPECT_TRUE(bob.Find("lastLoginTime")->IsInt());
    const ValueMap& round = form.Find("currentMatch")->AsMap().Find("rounds")->AsList()[0].AsMap();
    std::vector<std::string> roundKeys;
    for (const auto& [key, value] : round) roundKeys.push_back(key);
    EXPECT_EQ(roundKeys, (std::vector<std::string>{"uniqueId", "locale", "numCards", "randomSeed",
                                                   "scores", "hasSeenOutcome", "actionTimes"}));
    EXPECT_EQ(round.Find("scores")->AsList().size(), 2u);
    EXPECT_EQ(form.Find("oldMatches")->AsList().size(), 1u);
}

TEST_F(GameRecords, SavedGameReadsBackToTheSameGame) {
    auto game = PlayedGame();
    ASSERT_TRUE(game->IsValid());
    // What the backend stored, as text, read by a fresh client (as after a restart).
    const std::string text = ToJsonText(Value(stored.at(*game->Id)));
    // Going through text makes the values pass the JSON writer and parser, where a kind could
    // change; handing the stored map straight to Load would skip that.
    auto data = ParseJson(text);
    ASSERT_TRUE(data && data->IsMap());
    ValueMap withAccount = data->AsMap();
    // As a game stored with a reference to the account reads it, once resolved.
    withAccount.Set("player1", Value(Session::CurrentUser));
    auto back = Loaded(withAccount);
    EXPECT_FALSE(back->LoadFailed());
    // Player 1 was loaded from the account object, yet has to be written as the same save
    // parameters the original game writes.
    EXPECT_EQ(back->ToStoredForm(), game->ToStoredForm());
    EXPECT_EQ(back->GetCurrentPlayerInd(), 0);
    EXPECT_EQ(back->GetOtherPlayer()->Name, "Bob");
    EXPECT_EQ(back->Player1->Name, "Ada Lovelace");
}

// The signed-in player is written as the account's save parameters, inline: a game's
// save sends no save of the account ahead of it even while the account has changes
// of its own, and the account's version is raised only by its own save.
TEST_F(GameRecords, ThePlayersEntryIsTheAccountsSaveParametersInline) {
    Session::CurrentUser->Version = 4;
    Session::CurrentUser->ObjectData.Set("spender", true);
    Session::CurrentUser->MarkDirty();
    auto game = NewGame();
    ASSERT_TRUE(game->RecordRoundScore(500));
    Settle();
    // The scripted transport files a save under the id in its request, so a save of the account
    // would appear under "me".
    EXPECT_EQ(stored.count("me"), 0u) << "no save of the account of its own";
    ASSERT_TRUE(game->Id);
    const ValueMap& entry = stored.at(*game->Id).Find("player1")->AsMap();
    // The entry holds the version the account's next save would carry, 4 + 1 = 5, while the
    // account itself stays at 4 and dirty. Its own changes are therefore still waiting to be
    // saved.
    EXPECT_EQ(*entry.Find("version"), Value(5));
    EXPECT_EQ(*entry.Find("data")->AsMap().Find("spender"), Value(true));
    EXPECT_EQ(Session::CurrentUser->Version, 4);
    EXPECT_TRUE(Session::CurrentUser->IsDirty());
    // This time player 1 is loaded from the inline parameters rather than the account object, and
    // the signed-in user must still be recognized.
    auto back = Loaded(stored.at(*game->Id));
    ASSERT_TRUE(back->Player1);
    EXPECT_EQ(back->Player1->Name, "Ada Lovelace");
    EXPECT_EQ(back->GetCurrentPlayerInd(), 0);
}

TEST_F(GameRecords, PlayerEntriesOfEveryKindBecomePlayerRecords) {
    struct Case {
        const char* name;
        Value entry;
        std::string id, playerName;
        int32_t normal;
    };
    // The id decides how an account entry is read: "me" is the signed-in user and takes that
    // account's name, while "u9" is not, so it becomes "Anonymous" but keeps its 3 powerups. A
    // simulated opponent has a name and no id, which is expected as an empty string.
    const std::vector<Case> cases{
        {"simulated opponent",
         Value(ValueMap{{"name", "Zed"}, {"isSocialBotUser", true}, {"numNormalPowerups", 14}}), "",
         "Zed", 14},
        {"the signed-in user by id", Value(ValueMap{{"id", "me"}, {"className", "_ZUAppUser"}}),
         "me", "Ada Lovelace", 0},
        {"another user's stored form",
         Value(ValueMap{{"id", "u9"}, {"numNormalPowerups", 3}, {"spender", true}}), "u9",
         "Anonymous", 3},
        {"an account the server no longer has (an unresolved reference)", UnresolvedAccount("gone"),
         "gone", "Anonymous", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueMap data = NewGame()->ToStoredForm();
        data.Set("player2", c.entry);
        auto game = Loaded(data);
        ASSERT_TRUE(game->Player2);
        EXPECT_EQ(game->Player2->Id, c.id);
        EXPECT_EQ(game->Player2->Name, c.playerName);
        EXPECT_EQ(game->Player2->NumNormalPowerups, c.normal);
        // Whoever the opponent is, the game goes on.
        EXPECT_FALSE(game->LoadFailed());
        EXPECT_TRUE(game->ArePlayersValid());
        EXPECT_TRUE(game->RecordRoundScore(500));
    }
}

TEST_F(GameRecords, DamagedFormsLoadAsFarAsTheyGoAndSayWhere) {
    struct Case {
        const char* name;
        const char* key;
        Value value;
        const char* logLine;
    };
    // The other members of this round are well formed, so the load gets as far as the scores,
    // where a number stands in place of a list.
    const ValueList badRound{
        Value(ValueMap{{"uniqueId", "x"}, {"locale", "paris"}, {"numCards", 2}, {"scores", 5}})};
    // An empty container of the wrong kind counts as damage too: a list for currentMatch or a map
    // for oldMatches fails although it holds nothing.
    const std::vector<Case> cases{
        {"player not an object", "player2", Value(7), "[GAME] Load Player invalid data type: "},
        {"match not an object", "currentMatch", Value(ValueList{}),
         "[GAME] Error invalid Game, Match Dictionary<string, object> expected: "},
        {"round not an object", "currentMatch",
         Value(ValueMap{{"rounds", Value(ValueList{Value(3)})}}),
         "[Match] Error invalid Round JObject expected: "},
        {"scores not a list", "currentMatch", Value(ValueMap{{"rounds", Value(badRound)}}),
         "[Round] scores data invalid type: "},
        {"win count not a list", "winCount", Value("2-1"),
         "[GAME] Load Win Count invalid data type: "},
        {"old matches not a list", "oldMatches", Value(ValueMap{}),
         "[GAME] Load Old Matches invalid data type: "},
        {"old match not an object", "oldMatches", Value(ValueList{Value(true)}),
         "[GAME] Load Old Matches invalid item dictionary: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the cases, so a line left by an earlier one could otherwise satisfy
        // the check below.
        log.Clear();
        ValueMap data = NewGame()->ToStoredForm();
        data.Set(c.key, c.value);
        auto game = Loaded(data);
        EXPECT_TRUE(game->LoadFailed());
        EXPECT_TRUE(log.Contains(c.logLine));
        // What was read before the damaged member stays.
        EXPECT_TRUE(game->Player1.has_value());
    }
}

TEST_F(GameRecords, ShortOrOddlySizedDataIsKeptPlayable) {
    ValueMap data = NewGame()->ToStoredForm();
    // One score is too few for two players and three action times are too many; the seed and the
    // seen flags are absent altogether.
    ValueMap oneRound{{"uniqueId", "r0"},
                      {"locale", "paris"},
                      {"numCards", 2},
                      {"scores", Value(ValueList{Value(300)})},
                      {"actionTimes", Value(ValueList{Value(5), Value(6), Value(7)})}};
    data.Set("currentMatch", Value(ValueMap{{"rounds", Value(ValueList{Value(oneRound)})}}));
    data.Set("winCount", Value(ValueList{Value(4)}));
    data.Set("creationTime", Value("yesterday"));
    // The clock is moved after the form was made and before it is loaded, so the creation time
    // checked below can come only from the moment of loading, which replaces the unusable text.
    platform.clock.Set(1'950'000'000);
    auto game = Loaded(data);
    EXPECT_FALSE(game->LoadFailed());
    ASSERT_EQ(game->CurrentMatch.Rounds.size(), 3u);
    EXPECT_EQ(game->CurrentMatch.Rounds[0].Scores[0], 300);
    EXPECT_EQ(game->CurrentMatch.Rounds[0].Scores[1], 0);  // a short list leaves 0
    EXPECT_EQ(game->CurrentMatch.Rounds[0].ActionTimes[1], 6);
    EXPECT_EQ(game->CurrentMatch.Rounds[1].Scores[0], -1);  // an added round is unplayed
    // The missing score of round 0 became 0, which is a played score, unlike -1. With 300 and 0
    // that round counts as finished, and play goes on at index 1.
    EXPECT_EQ(game->GetRoundToBePlayedIndex(), 1);
    EXPECT_EQ(game->GetWinRecord(0), 4);
    EXPECT_EQ(game->GetWinRecord(1), 0);
    EXPECT_EQ(game->GetCreationTime(), 1'950'000'000);
    EXPECT_TRUE(log.Contains("[GAME] _creationTime - Development data found: "));
}

TEST_F(GameRecords, AGameWithoutPlayersFailsTheRepairCheck) {
    ValueMap data = NewGame()->ToStoredForm();
    data.Erase("player2");
    auto game = Loaded(data);
    EXPECT_FALSE(game->ArePlayersValid());
    // ArePlayersValid is also true for a game that was neither created nor loaded, so a true
    // answer alone does not tell that there are players.
    EXPECT_TRUE(std::make_shared<Game>()->ArePlayersValid());  // never built
}

TEST_F(GameRecords, ACompleteCurrentMatchLoadsAndTheNextRoundOpensTheRematch) {
    auto game = NewGame();
    for (Round& round : game->CurrentMatch.Rounds) round.Scores = {100, 200};
    // Scores written straight into the rounds do not move the turn, so the state that follows a
    // match's last turn is set by hand.
    game->ActivePlayer = Game::BOTH_PLAYERS;
    auto back = Loaded(game->ToStoredForm());
    EXPECT_TRUE(back->IsMatchComplete());
    EXPECT_TRUE(back->GetCurrentPlayerIsActive());
    back->StartNextMatch();
    // The totals are 300 against 600, so the win goes to index 1 when the rematch opens.
    EXPECT_EQ(back->GetWinRecord(1), 1);
    EXPECT_EQ(back->GetRoundToBePlayedIndex(), 0);
}

}  // namespace
}  // namespace Kestrix
