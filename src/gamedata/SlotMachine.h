#pragma once
// SlotMachine: one outcome of the spin-for-chips machine (data set "SlotMachine").
#include <cstdint>
#include <string>

#include "gamedata/RecordReader.h"

namespace Kestrix {

struct SlotMachine {
    std::string Id;
    std::string RewardType;
    int32_t RewardValue = 0;
    bool SpinAgain = false;  // the spin is given back
    std::string Symbol;      // reel symbol
    float Weight = 0;
    float Weight2 = 0;
    float Weight3 = 0;
    static SlotMachine Read(const RecordReader& r);
};

}  // namespace Kestrix
