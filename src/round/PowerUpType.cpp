/*
 * Maps record names to power-up kinds through a table built on the first call and shared
 * afterwards; DoubleXp and None have no entry, so callers must handle names that are not found.
 */
#include "round/PowerUpType.h"

namespace Kestrix {

const std::map<std::string, PowerUpType>& ServerPowerupLookup() {
    static const std::map<std::string, PowerUpType> lookup = {
        {"give_chest", PowerUpType::GiveChest}, {"double_coins", PowerUpType::DoubleCoins},
        {"freeze", PowerUpType::Freeze},        {"spotlight", PowerUpType::Spotlight},
        {"daub1", PowerUpType::Daub1},          {"daub2", PowerUpType::Daub2},
        {"daub3", PowerUpType::Daub3},          {"daub4", PowerUpType::Daub4},
        {"instant_bingo", PowerUpType::InstantBingo},
    };
    return lookup;
}

}  // namespace Kestrix
