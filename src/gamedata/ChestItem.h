#pragma once
// ChestItem: a possible content of an opened chest (data set "ChestItems").
#include <cstdint>
#include <string>

#include "gamedata/RecordReader.h"
#include "gamedata/RewardTypes.h"

namespace Kestrix {

struct ChestItem {
    std::string Id;
    std::string RewardType;  // a reward-type name, or "collection_item"
    int32_t RewardValue = 0;
    float Weight = 0;  // draw weights of the columns "weight", "weight_2", "weight_3"
    float Weight2 = 0;
    float Weight3 = 0;
    RewardItemType RewardTypeEnum = RewardItemType::Xp;

    static ChestItem Read(const RecordReader& r);
};

}  // namespace Kestrix
