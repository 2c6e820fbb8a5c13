#pragma once
// SocialBot: the simulated opponents (class-level). Every opponent of a social game is
// played on this device: its turn comes due `Game::BotUpdate` seconds after the last
// recorded action, measured on the game's clock (UTC seconds stored with the game), so
// a turn that fell due while the game was closed is played at the next social refresh.
// Its scores are drawn around the player's own. Challenges scheduled from the
// "SocialBotDetails" data set wait in the profile's "botGames" and become games at
// their start time.
//
// Main thread only. Needs the installed SocialHost for the profile's lists and the
// notification service; without one those steps log and are skipped.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gamedata/GameDataManager.h"
#include "social/BotGame.h"

namespace Kestrix {

class Game;
struct SocialBotDetail;

class SocialBot {
  public:
    static constexpr const char* LOG_TAG = "[SocialBot]";
    static constexpr const char* INSTALL_NOTIF = "social_bot_install";
    static constexpr const char* START_GAME_REMINDER_1 = "social_bot_start_reminder_1";
    static constexpr const char* START_GAME_REMINDER_2 = "social_bot_start_reminder_2";
    static constexpr const char* ROUND_PLAYED = "social_bot_round_played";

    using OpponentCallback = std::function<void(std::optional<SocialBotUser> opponent)>;

    // Schedules a challenge from a random "SocialBotDetails" record that becomes a game
    // `delay` seconds from now, announced by the local notification `notifName`. False
    // when "social_bot_on" is off or no record can be drawn.
    static bool StartGameNotif(const std::string& notifName, int64_t delay);
    // Turns the challenges whose start time has come into games in which the opponent
    // has played round 1; the others stay, in order.
    static void ConditionallyCreateGames();
    // Lets the opponent of `game` play when its turn is due ("fastBotTurns": at once).
    static void ConditionallyPlayTurn(const std::shared_ptr<Game>& game);
    // Records `score` (rounded toward zero to a multiple of 10) as the opponent's.
    static void PlayTurn(Game& game, int32_t score);
    // The score the opponent plays in round `roundIndex` of `game`'s current match.
    static int32_t DrawScore(const Game& game, int32_t roundIndex);

    // An opponent for a new game: a random other user of the backend, or else (no
    // other user, or no host) one made from a random "SocialBotDetails" record; none
    // when neither exists.
    static void FindOpponent(OpponentCallback callback);
    // An opponent made from a data-set record, with 10 to 19 normal power-ups.
    static SocialBotUser MakeOpponent(const SocialBotDetail& detail);

    // A uniformly drawn key of `details`; none without a map or for an empty one.
    static std::optional<std::string> GetRandomKey(const RecordMap<SocialBotDetail>* details);
};

}  // namespace Kestrix
