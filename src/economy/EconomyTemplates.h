#pragma once
// The economy's templates: the spin dialog with its machine, the in-round shop dialog, the
// shop's rows, the main menu's shop sub-menu and its chips button, laid out for phones
// (1136 x 640) and tablets (1136 x 852). The look is set up here; the behaviour lives in the
// components.
#include <memory>

#include "platform/scene/Node.h"

namespace Kestrix {

class EconomyTemplates {
  public:
    static std::shared_ptr<Node> BuildSpinForChipsDialog(bool tablet);
    static std::shared_ptr<Node> BuildShopDialog(bool tablet);
    // One ShopItem row: a card with the icon, the quantity, the elite note and the price.
    static std::shared_ptr<Node> BuildShopItem();
    // SubMenu_Shop filling the canvas below the main menu's header.
    static std::shared_ptr<Node> BuildShopSubMenu(bool tablet);
    static std::shared_ptr<Node> BuildGetChipsButton(bool tablet);
};

}  // namespace Kestrix
