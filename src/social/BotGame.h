#pragma once
// SocialBotUser: a player of a social game as the simulated-opponent rules see it;
// BotGame: a scheduled challenge that becomes a game at its start time. Both are
// kept inside other objects' data (the profile's "botGames", a game's players).
#include <cstdint>
#include <optional>
#include <string>

#include "base/Value.h"
#include "profile/ObjectBase.h"

namespace Kestrix {

class Game;

struct SocialBotUser {
    static constexpr const char* LOG_TAG = "[SocialBotUser]";
    static constexpr int64_t HALF_HOUR = 1800;
    static constexpr int64_t HOUR_AND_HALF = 5400;
    static constexpr const char* NOTIF_TEMPLATE = "{0}|{1}";

    std::string Id;  // empty for opponents made from data-set details
    std::string Name;
    std::string PicUrl;
    int64_t LastLoginTime = 0;
    bool IsSocialBotUser = true;
    int64_t LastNudge = 0;
    int32_t NumNormalPowerups = 0;
    int32_t NumElitePowerups = 0;
    bool HasLoaded = false;
    // The picture loaded from `PicUrl` (its sprite name), none until then; not stored.
    std::optional<std::string> ProfilePic;

    // {"name", "picUrl", "lastLoginTime", "lastNudge", "numNormalPowerups",
    //  "numElitePowerups", "isSocialBotUser": true} ("id" too when it has one).
    ValueMap SaveToDictionary() const;
    void LoadFromDictionary(const ValueMap& data);
    bool IsValid() const { return true; }
    bool IsReference() const { return false; }

    // A player record made from an application-user object: its id, its name (first
    // and last name joined by a blank, or "Anonymous"), its last login and its
    // power-up counts; no picture.
    static SocialBotUser FromAppUser(const ObjectBase& account);
    // An opponent from a name and picture address (a data-set record or a challenge).
    static SocialBotUser Make(std::string name, std::string picUrl, int64_t lastLogin,
                              int64_t lastNudge, int32_t numNormal, int32_t numElite);
    // After a score was recorded in `game`, whose opponent this is: when the player
    // (index 0) recorded, the opponent's turn comes due in 30 to 90 minutes
    // (`game.BotUpdate`, saved) and a local notification announces it. `message` is
    // not used: the notification has its own text.
    void SendNotification(Game& game, const std::string& message) const;
};

struct BotGame {
    static constexpr const char* LOG_TAG = "[BotGame]";

    SocialBotUser User;
    int64_t StartTime = 0;  // UTC seconds at which it becomes a game

    BotGame() = default;
    // Reads {"user", "startTime"}; what is missing is logged and left at its default.
    explicit BotGame(const ValueMap& data);
    ValueMap SaveToDictionary() const;
};

}  // namespace Kestrix
