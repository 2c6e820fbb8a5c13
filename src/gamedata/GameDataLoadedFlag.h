#pragma once
#include <cstdint>
#include <string>

namespace Kestrix {

// Bits of GameDataManager::LoadedGroups: which parts of the game data are ready.
enum class GameDataLoadedFlag : int32_t {
    None = 0,
    AchievementsLoaded = 1,
    ChestItemsLoaded = 2,
    CitiesLoaded = 4,
    CollectionsLoaded = 8,
    CollectionItemsLoaded = 16,
    FirstNamesLoaded = 32,
    GiftsLoaded = 64,
    LastnamesLoaded = 128,
    LevelsLoaded = 256,
    PowerWeightsLoaded = 512,
    PowerUpsLoaded = 1024,
    SlotMachinesLoaded = 2048,
    SocialBotDetailsLoaded = 4096,
    StoreLoaded = 8192,
    UserDataLoaded = 16384,
    GlobalsLoaded = 32768,
    EverythingLoaded = 65535,
};

constexpr GameDataLoadedFlag operator|(GameDataLoadedFlag a, GameDataLoadedFlag b) {
    return static_cast<GameDataLoadedFlag>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

// The set flags as a comma-separated list of names, like a flags enumeration prints:
// "GlobalsLoaded, CitiesLoaded" in ascending bit order; "None" for 0.
std::string ToString(GameDataLoadedFlag flags);

}  // namespace Kestrix
