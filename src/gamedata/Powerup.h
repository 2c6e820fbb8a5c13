#pragma once
// Power-ups ("Powerups") and the rows that choose their draw-weight column
// ("PowerupWeights").
#include <cstdint>
#include <string>

#include "gamedata/RecordReader.h"

namespace Kestrix {

struct PowerupWeight {
    int32_t MinCards = 0;  // fewest cards in play for which the row applies
    float Weight2Threshold = 0;
    float Weight3Threshold = 0;  // valid daubs per second below which "weight_3" is used
    int32_t MaxCards = 0;
    static PowerupWeight Read(const RecordReader& r);
};

struct Powerup {
    std::string Description;
    float Duration = 0;  // seconds the effect lasts (freeze, spotlight)
    std::string FriendlyName;
    std::string Icon;
    std::string Name;      // identifier and inventory key: "daub1", "freeze", ...
    bool Premium = false;  // an elite power-up
    float Weight = 0;
    float Weight2 = 0;
    float Weight3 = 0;
    static Powerup Read(const RecordReader& r);
};

}  // namespace Kestrix
