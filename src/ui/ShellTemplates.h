#pragma once
// The interface shell's templates: builder functions that make the root layout
// object with its intro background, the screen holder and the intro screen, the
// toast, and one dialog template per dialog kind, laid out for phones (1136 x 640)
// and tablets (1136 x 852). The look (pictures by name, sizes, curves) is set up
// here; the behaviour lives in the components.
#include <memory>
#include <utility>

#include "platform/scene/Components.h"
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
    static std::shared_ptr<Node> BuildToast(bool tablet);
    static std::shared_ptr<Node> BuildDialog(DialogKind kind, bool tablet);
    static std::shared_ptr<Node> BuildDialogButton();
    static std::shared_ptr<Node> BuildItemRow();

    // The parts every dialog has: the full-screen dimming that takes the taps (background),
    // the centred panel (window) and, if asked, the close control in the panel's corner and
    // the row the catalogue's buttons go in. The nodes belong to `root`.
    struct DialogFrame {
        std::shared_ptr<Node> root;
        Node* background = nullptr;
        Node* window = nullptr;
        Node* close = nullptr;
        Node* buttons = nullptr;
    };
    static DialogFrame MakeDialogFrame(bool tablet, Vec2 panel, bool closeControl, bool buttonRow);

    // Adds the dialog component T to the frame's root with the frame's parts wired in before
    // it wakes (`extra(T&)` sets the kind's own references); the close control presses
    // T::OnClickCloseButton. Returns the root.
    template <class T, class Extra>
    static std::shared_ptr<Node> FinishDialog(DialogFrame& f, Extra&& extra) {
        Node* closeNode = f.close;
        f.root->AddComponentWith<T>([&](T& d) {
            d.DialogWindow = f.window;
            d.Background = f.background;
            d.ButtonContainer = f.buttons;
            d.ButtonPrefab = ShellTemplates::BuildDialogButton;
            d.CloseButton = closeNode;
            std::forward<Extra>(extra)(d);
        });
        if (closeNode) {
            Ref<T> dialog = f.root->GetComponent<T>();
            closeNode->GetComponent<Button>()->onClick = [dialog] {
                if (T* d = dialog.Get()) d->OnClickCloseButton();
            };
        }
        return f.root;
    }
};

}  // namespace Kestrix
