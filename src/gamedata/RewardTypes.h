#pragma once
// The reward-type vocabulary that ties static records to the player profile: a
// reward is a reward-type name and an amount. Besides these names,
// "collection_item" is a reward type (a random missing item of the current city's
// collection).
#include <array>
#include <cstdint>
#include <string_view>

namespace Kestrix {

struct RewardType {
    const char* Name;
    const char* Icon;  // empty for None
};

struct RewardTypes {
    static constexpr RewardType Xp{"xp", "hud/xp_icon.png"};
    static constexpr RewardType Coins{"coins", "hud/coin_icon.png"};
    static constexpr RewardType Powerups{"powerups", "hud/powerup_icon.png"};
    static constexpr RewardType ElitePowerups{"elite_powerups", "hud/elite_icon.png"};
    static constexpr RewardType Chips{"chips", "hud/chip_icon.png"};
    static constexpr RewardType Keys{"keys", "slots/keys_icon.png"};
    static constexpr RewardType Chests{"chests", "game_screen/chest.png"};
    static constexpr RewardType Spins{"spins", "slots/free_spin_icon.png"};
    static constexpr RewardType TimeExtenders{"time_extenders", "shop_screen/time_extender.png"};
    static constexpr RewardType None{"none", ""};
    static constexpr const char* COLLECTION_ITEM = "collection_item";

    static constexpr std::array<RewardType, 10> ALL = {Xp,   Coins,  Powerups, ElitePowerups, Chips,
                                                       Keys, Chests, Spins,    TimeExtenders, None};
    // The entry named `name`, or nullptr.
    static const RewardType* FromName(std::string_view name) {
        for (const RewardType& type : ALL) {
            if (name == type.Name) return &type;
        }
        return nullptr;
    }
};

// Kinds of reward shown in reward rows.
enum class RewardItemType : int32_t {
    Xp = 0,
    Coins = 1,
    Chips = 2,
    Chests = 3,
    Keys = 4,
    CollectionItem = 5,
    Powerups = 6,
    ElitePowerups = 7,
};

}  // namespace Kestrix
