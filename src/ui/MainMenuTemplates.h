#pragma once
// The main menu's template: the screen with its background layers, the header
// counters, the tab bar, the solo city carousel and the card selection, laid out
// for phones (1136 x 640) and tablets (1136 x 852).
#include <memory>

#include "platform/scene/Node.h"

namespace Kestrix {

class MainMenuTemplates {
  public:
    static std::shared_ptr<Node> BuildMainMenuScreen(bool tablet);
};

}  // namespace Kestrix
