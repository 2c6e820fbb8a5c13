/*
 * Maps the server's power-up keys to the enum, and enum values to printable names.
 */
#include "round/PowerUpType.h"

namespace Kestrix {

const std::map<std::string, PowerUpType>& ServerPowerupLookup() {
    static const std::map<std::string, PowerUpType> lookup = {
        {"give_chest", PowerUpType::GiveChest},
        {"double_coins", PowerUpType::DoubleCoins},
        {"freeze", PowerUpType::Freeze},
        {"spotlight", PowerUpType::Spotlight},
        {"daub1", PowerUpType::Daub1},
        {"daub2", PowerUpType::Daub2},
        {"daub3", PowerUpType::Daub3},
        {"daub4", PowerUpType::Daub4},
        {"instant_bingo", PowerUpType::InstantBingo},
    };
    return lookup;
}

std::string_view PowerUpTypeName(PowerUpType kind) {
    static constexpr std::string_view names[] = {"Daub1",        "Daub2",     "Daub3",  "Daub4",
                                                 "DoubleCoins",  "DoubleXp",  "Freeze", "GiveChest",
                                                 "InstantBingo", "Spotlight", "None"};
    // The enum's numeric value picks the name, so the array has to follow the enum's order. A
    // negative value turns into a huge index and, like one past the end, gives "None".
    const auto index = static_cast<size_t>(kind);
    return index < std::size(names) ? names[index] : "None";
}

}  // namespace Kestrix
