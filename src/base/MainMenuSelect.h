#pragma once
// MainMenuSelect: the main menu's sub-menus, as every layer names them when it asks for one
// (through Global's MainMenuSelect event) without knowing the menu.
#include <cstdint>

namespace Kestrix {

// A main-menu selection.
enum class MainMenuSelect : int32_t {
    Social = 0,
    Solo = 1,
    Solo_SelectCard = 2,
    Shop = 3,
    Achievements = 4,
    Collectables = 5,
    Settings = 6,
};

}  // namespace Kestrix
