#pragma once
// The small records: name lists for generated players ("FirstNames", "LastNames"),
// gifts ("Gifts"), level thresholds ("Levels") and simulated-opponent details
// ("SocialBotDetails").
#include <cstdint>
#include <string>

#include "gamedata/RecordReader.h"
#include "gamedata/RewardTypes.h"

namespace Kestrix {

struct FirstName {
    std::string Id;
    std::string Name;
    static FirstName Read(const RecordReader& r);
};

struct LastName {
    std::string Id;
    std::string Name;
    static LastName Read(const RecordReader& r);
};

struct Gift {
    std::string FriendlyName;
    std::string Id;
    std::string Image;
    std::string RewardType;
    int32_t RewardValue = 0;
    static Gift Read(const RecordReader& r);
};

// Keyed by the level number as decimal text ("2", "3", ...).
struct Level {
    int32_t LevelIndex = 0;
    std::string RewardType;  // given on reaching the level
    int32_t RewardValue = 0;
    int32_t XpDelta = 0;     // XP between this level and the previous one
    int32_t XpRequired = 0;  // total XP at which the level is reached
    RewardItemType RewardTypeEnum = RewardItemType::Xp;
    static Level Read(const RecordReader& r);
};

struct SocialBotDetail {
    std::string Id;
    std::string Name;  // the simulated opponent's display name
    std::string Url;   // its picture address
    static SocialBotDetail Read(const RecordReader& r);
};

}  // namespace Kestrix
