#pragma once
// Achievement: one record of the data sets "Achievements" and "Achievements2".
#include <cstdint>
#include <string>

#include "gamedata/RecordReader.h"
#include "gamedata/RewardTypes.h"

namespace Kestrix {

struct Achievement {
    std::string Description;
    std::string FriendlyName;  // display name (results screen)
    std::string GameStat;      // the player statistic that drives it
    std::string Icon;
    std::string IconNew;  // icon of the achievements menu
    std::string Id;
    std::string LocKey;  // localisation key of the achievements menu
    std::string RewardType;
    int32_t RewardValue = 0;
    int32_t ValueRequired = 0;  // statistic value at which it unlocks
    RewardItemType RewardTypeEnum = RewardItemType::Xp;

    static Achievement Read(const RecordReader& r);
};

}  // namespace Kestrix
