#pragma once
// DialogOverlay: shows the dialog on top of the dialog manager's stack — a dimmed
// screen, a panel with the dialog's title, text and buttons — and turns presses into
// the manager's button presses. It stands in for the dialog screens of the full
// game for the dialogs a round can open (pause, exit, app paused, the blackout and
// card-wheel tutorials, quitting); any other type shows its name and an OK button.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix {

class DialogOverlay : public Component {
  public:
    static constexpr int DRAW_ORDER = 500;

    struct DialogButton {
        KestrixButtonType type;
        std::string label;  // "buttons" string id
    };
    struct Look {
        std::string titleCategory, titleId, textCategory, textId;
        std::vector<DialogButton> buttons;
    };
    // What the catalogue gives a type: its texts and buttons.
    static Look LookFor(DialogScreenType type);

    // Builds the overlay under `root` (sized to the canvas) and returns it.
    static DialogOverlay& Install(Node& root);

    // The dialog being shown, or nullptr.
    const DialogScreen* Shown() const { return _shown.lock().get(); }
    // The button of that kind on the shown panel, or nullptr.
    Node* ButtonNode(KestrixButtonType type) const;

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Update(float dt) override;

  private:
    void Rebuild(const std::shared_ptr<DialogScreen>& dialog);

    std::weak_ptr<DialogScreen> _shown;
    Ref<Node> _panel;
};

}  // namespace Kestrix
