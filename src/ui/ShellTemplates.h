#pragma once
// The interface shell's templates: builder functions that make the root layout
// object with its intro background, the screen holder and the intro screen, the
// toast, and one dialog template per dialog kind, laid out for phones (1136 x 640)
// and tablets (1136 x 852). The look (pictures by name, sizes, curves) is set up
// here; the behaviour lives in the components.
#include <memory>

#include "platform/scene/Node.h"
#include "ui/DialogScreen.h"

namespace Kestrix {

class ShellTemplates {
  public:
    static constexpr const char* SCREEN_HOLDER = "Screens";

    // Builds RootCanvas (with the screens, the dynamic layer and the toast) under
    // `root`, gives the dialog manager its templates and the screen manager the game
    // screen's layouts, and runs the screen manager's start-up. Needs the scene, the
    // screen manager and the dialog manager.
    static void Install(Node& root, bool tablet);

    static std::shared_ptr<Node> BuildIntroScreen(bool tablet);
    static std::shared_ptr<Node> BuildToast();
    static std::shared_ptr<Node> BuildDialog(DialogKind kind, bool tablet);
    static std::shared_ptr<Node> BuildDialogButton();
    static std::shared_ptr<Node> BuildItemRow();
};

}  // namespace Kestrix
