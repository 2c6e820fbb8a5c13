#pragma once
// SocialBotUser: a player of a social game as the simulated-opponent rules see it;
// BotGame: a scheduled challenge that becomes a game at its start time. Both are
// kept inside other objects' data (the profile's "botGames", a game's players).
#include <cstdint>
#include <string>

#include "profile/Value.h"

namespace Kestrix {

struct SocialBotUser {
    static constexpr const char* LOG_TAG = "[SocialBotUser]";

    std::string Id;  // empty for opponents made from data-set details
    std::string Name;
    std::string PicUrl;
    int64_t LastLoginTime = 0;
    bool IsSocialBotUser = true;
    int64_t LastNudge = 0;
    int32_t NumNormalPowerups = 0;
    int32_t NumElitePowerups = 0;
    bool HasLoaded = false;

    // {"name", "picUrl", "lastLoginTime", "lastNudge", "numNormalPowerups",
    //  "numElitePowerups", "isSocialBotUser": true} ("id" too when it has one).
    ValueMap SaveToDictionary() const;
    void LoadFromDictionary(const ValueMap& data);
    bool IsValid() const { return true; }
    bool IsReference() const { return false; }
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
