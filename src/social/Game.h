#pragma once
// Game: a social game of three-round matches between the player and one opponent, a
// persistent object of class "Game" (log tag "[GAME]").
//
// Turns: the creator (player index 0) plays round 1 first; whoever has just recorded a
// score hands the turn to the other, and the round to play is always the first round
// of the current match with a missing score. A match is complete when both scores of
// its third round are set (`ActivePlayer` = BOTH_PLAYERS); the next match (rematch)
// then moves the finished one to `OldMatches` and counts its winner. A resigned game
// is completed for good (`ActivePlayer` = NEITHER_PLAYER).
//
// Stored form (the object's data): "player1", "player2", "currentMatch", "winCount",
// "isCompleted", "activePlayer", "creationTime", "botUpdate", "oldMatches". The
// logged-in player's entry is the account's save parameters written inline (so a
// game's save is one request), the opponent's its simulated-player form; an entry
// stored as a reference to the account reads as well. Load logs
// and stops at the first malformed member (what was read before stays) and marks the
// game as failed to load; matches are kept at exactly three rounds (missing rounds
// are added unplayed, extra ones dropped, each with a warning).
//
// Main thread only. Saves go through the object store; callbacks hear every answer.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/AppEvent.h"
#include "profile/ObjectBase.h"
#include "social/BotGame.h"
#include "social/Match.h"

namespace Kestrix {

struct City;

class Game : public ObjectBase {
  public:
    static constexpr const char* CLASS_NAME = "Game";
    static constexpr const char* LOG_TAG = "[GAME]";
    static constexpr int MAX_PLAYERS = 2;
    static constexpr int32_t PLAYER_1 = 0;
    static constexpr int32_t PLAYER_2 = 1;
    static constexpr int32_t BOTH_PLAYERS = -1;
    static constexpr int32_t NEITHER_PLAYER = -2;
    static constexpr int32_t FORFEIT_SCORE = -2;
    static constexpr int64_t EXPIRATION_TIME = 1209600;  // 14 days

    Game();

    std::optional<SocialBotUser> Player1, Player2;
    Match CurrentMatch;
    std::vector<Match> OldMatches;
    int32_t ActivePlayer = 0;
    int64_t BotUpdate = 0;  // seconds after the last action at which the opponent plays
    int32_t CurrentPlayerIndex = -1;
    int32_t OtherPlayerIndex = -1;

    // A new game of the logged-in user against `otherPlayer`; the creator plays first.
    static std::shared_ptr<Game> Create(const SocialBotUser& otherPlayer);
    void InitialSetup(const SocialBotUser& player1, const SocialBotUser& player2);
    // Resets the object and loads `gameData` when given.
    void Init(const std::optional<ValueMap>& gameData);
    void SetDefaultData();

    void Load(const ValueMap& data) override;
    void Save(SaveCallback callback) override;
    // The stored form, as Save writes it into the data.
    ValueMap ToStoredForm() const;
    bool LoadFailed() const { return _loadFailed; }

    // Players ------------------------------------------------------------------
    const SocialBotUser* GetOtherPlayer();
    // Keeps the opponent's loaded picture (its sprite name) for the game's views.
    void SetOpponentPicture(const std::string& sprite);
    int32_t GetCurrentPlayerInd();
    int32_t GetOtherPlayerInd();
    bool GetCurrentPlayerIsActive();
    // Both players exist; true while the player list was never built.
    bool ArePlayersValid() const;
    // The record at `index` is the logged-in application user's.
    bool IsLoggedInPlayer(int32_t index) const;
    // Exchanges the current and other index (the simulated opponent records its own
    // score between two swaps).
    void SwapPlayerIndexes();

    // Rounds and matches ---------------------------------------------------------
    Round* GetRoundToBePlayed();
    int32_t GetRoundToBePlayedIndex() const;
    // Records the current player's score in the round to be played and saves the game;
    // the first score of a new game lists it in the profile (a forfeit never does).
    // Once the game is stored with the logged-in player's own score, the fee held for
    // the turn is settled and the profile saved. False (after an error line) when no
    // round is left or the current player has already scored it.
    bool RecordRoundScore(int32_t score);
    bool IsMatchComplete() const;
    static int32_t DetermineWinner(const Match& match);
    int32_t GetWinningPlayerInd() const;
    static int32_t GetMatchScore(int32_t playerIndex, const Match& match);
    int32_t GetMatchScore(int32_t playerIndex);
    int32_t GetWinRecord(int32_t playerIndex) const { return _winCount.at(playerIndex); }
    void StartNextMatch();
    void ResignFromGame(SaveCallback callback);
    // Marks `round` (of `match`) as seen by the current player and saves.
    void RecordRoundSeen(const Match& match, Round& round);
    bool IsCompleted() const { return _isCompleted; }
    bool IsNew() const { return _isNew; }
    int64_t GetCreationTime() const { return _creationTime; }

    // Views --------------------------------------------------------------------
    const Match& GetMatchToBeShown();
    const Round* GetRoundToShow();
    int64_t GetLastActionTime() const;
    // The city of the round to play (else the round to show); a substitute city when
    // the player has not unlocked it. nullptr when no such city is loaded.
    const City* GetLocale();

    void SendPushNotif();

    // The social fields of the "round_completed" event for a round of `game` (none:
    // a solo round): type of game, originator, round, won, rematch, social bot.
    static void AddRoundCompletedFields(Game* game, AppEvent::RoundCompletedParams& params);

    // Builders -----------------------------------------------------------------------
    Match MakeNewMatch(int32_t matchNum);
    static Round MakeNewRound(const std::string& locale, int32_t numCards, int64_t seed,
                              const std::string& uniqueId);
    // `numNeeded` independent picks among the cities the player's level has reached.
    static std::vector<std::string> GetRandomLocales(int numNeeded);
    // The match number in a round id "<creationTime>_<matchNum>_<round>"; none for an
    // id of another form.
    static std::optional<int32_t> MatchNumberOf(const std::string& uniqueId);
    // The match number of the next match made in this run (tests reset it).
    static void ResetClassState() { _matchNum = 0; }

  private:
    void DetermineIndexes();
    // The number of a rematch: one that names no other match of this game, nor any
    // match made in this run.
    int32_t NextMatchNumber();
    void LoadMembers(const ValueMap& data);
    static void NormalizeRounds(Match& match);
    Value PlayerEntry(const SocialBotUser& player) const;

    std::array<int32_t, MAX_PLAYERS> _winCount{0, 0};
    bool _isCompleted = false;
    int64_t _creationTime = 0;
    bool _isNew = false;
    bool _playersParsed = false;
    bool _loadFailed = false;
    std::string _tempLocale;
    static inline int32_t _matchNum = 0;  // the next match number free in this run
};

}  // namespace Kestrix
