#pragma once
// Kinds of power-up, and the table from a power-up record's name to its kind.
#include <map>
#include <string>
#include <string_view>

namespace Kestrix {

enum class PowerUpType {
    Daub1 = 0,
    Daub2 = 1,
    Daub3 = 2,
    Daub4 = 3,
    DoubleCoins = 4,
    DoubleXp = 5,  // no record name maps to it: never drawn
    Freeze = 6,
    GiveChest = 7,
    InstantBingo = 8,
    Spotlight = 9,
    None = 10,
};

// Record name -> kind ("give_chest", "double_coins", "freeze", "spotlight",
// "daub1" ... "daub4", "instant_bingo").
const std::map<std::string, PowerUpType>& ServerPowerupLookup();

// The kind's name as written in log lines: "Daub1", "Spotlight", "None", ...
std::string_view PowerUpTypeName(PowerUpType kind);

}  // namespace Kestrix
