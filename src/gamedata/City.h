#pragma once
// City: one record of the data sets "Cities" and "CitiesNew".
#include <cstdint>
#include <string>

#include "gamedata/RecordReader.h"

namespace Kestrix {

struct City {
    int32_t AssetVersion = 0;
    int32_t CardCost = 0;     // chips for one card; every further card adds 2
    int32_t CardsNumber = 0;  // most cards for a round
    std::string CityName;     // the city's identifier, equal to its record key
    std::string Description;
    std::string FriendlyName;
    std::string ImagePrefix;
    int32_t LevelNeeded = 0;  // unlocking level; also orders the display
    std::string Music;
    int32_t DisplayIndex = 0;  // place in the display order, from 1

    static City Read(const RecordReader& r);
};

}  // namespace Kestrix
