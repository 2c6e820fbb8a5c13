/*
 * Turns a set of load flags into readable text by walking a table of bits and names.
 */
#include "gamedata/GameDataLoadedFlag.h"

#include <utility>

namespace Kestrix {

std::string ToString(GameDataLoadedFlag flags) {
    // Rows ascend by bit, which fixes the order of the output. A set bit with no row here is left
    // out silently, so a new enum value needs a row too.
    static const std::pair<int32_t, const char*> NAMES[] = {
        {1, "AchievementsLoaded"},
        {2, "ChestItemsLoaded"},
        {4, "CitiesLoaded"},
        {8, "CollectionsLoaded"},
        {16, "CollectionItemsLoaded"},
        {32, "FirstNamesLoaded"},
        {64, "GiftsLoaded"},
        {128, "LastnamesLoaded"},
        {256, "LevelsLoaded"},
        {512, "PowerWeightsLoaded"},
        {1024, "PowerUpsLoaded"},
        {2048, "SlotMachinesLoaded"},
        {4096, "SocialBotDetailsLoaded"},
        {8192, "StoreLoaded"},
        {16384, "UserDataLoaded"},
        {32768, "GlobalsLoaded"},
    };
    const int32_t value = static_cast<int32_t>(flags);
    if (value == 0) return "None";
    if (value == static_cast<int32_t>(GameDataLoadedFlag::EverythingLoaded))
        return "EverythingLoaded";
    std::string out;
    // Example: 32772 is 4 + 32768 and gives "CitiesLoaded, GlobalsLoaded".
    for (auto& [bit, name] : NAMES) {
        if ((value & bit) == 0) continue;
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

}  // namespace Kestrix
