#pragma once
// The templates of the main menu's settings, achievements and collectables sub-menus
// and of the inventory panel, for phones (1136 x 640) and tablets (1136 x 852). Each
// sub-menu is a full-canvas node with an opacity group and its component, to be placed
// among the main menu's sub-menus. The look is set up here; the behaviour lives in the
// components.
#include <memory>

#include "platform/scene/Node.h"

namespace Kestrix {

class SubMenuTemplates {
  public:
    static constexpr int COLLECTION_SLOTS = 10;  // the most items a collection has

    static std::shared_ptr<Node> BuildSettings(bool tablet);
    static std::shared_ptr<Node> BuildAchievements(bool tablet);
    static std::shared_ptr<Node> BuildCollectables(bool tablet);
    static std::shared_ptr<Node> BuildAchievementRow();
    static std::shared_ptr<Node> BuildCollectionRow();
    static std::shared_ptr<Node> BuildSettingsEntry();
    // The inventory panel, centred at `at` under `parent`.
    static Node& BuildInventoryPanel(Node& parent, Vec2 at);
    // The "<" button named "BackButton", centred at `at`: back to the cities.
    static Node& BuildBackButton(Node& parent, Vec2 at);
    // An on/off switch named `name`, centred at `at`.
    static Node& BuildSwitch(Node& parent, const std::string& name, Vec2 at, float scale = 1);
};

}  // namespace Kestrix
