/*
 * Keeps one panel in step with the dialog manager. Each Update compares the active dialog with the
 * one last built, and a difference makes Rebuild destroy the old panel and build a new one from
 * LookFor's texts and buttons. Presses only go to the manager; the panel itself changes on a later
 * Update, once the active dialog has changed. The overlay holds the dialog weakly, so it does not
 * keep it alive.
 */
#include "app/window/DialogOverlay.h"

#include "app/window/UiBuild.h"
#include "ui/Localization.h"

namespace Kestrix {

using namespace UiBuild;

DialogOverlay::Look DialogOverlay::LookFor(DialogScreenType type) {
    using T = DialogScreenType;
    using B = KestrixButtonType;
    switch (type) {
        case T::MessageGameExit:
            return {"generic",
                    "are_you_sure",
                    "messaging",
                    "forfeit_round_body",
                    {{B::DialogCancel, "cancel"}, {B::DialogDestructive, "forfeit_round"}}};
        case T::GamePaused:
            return {"", "", "messaging", "game_paused", {{B::DialogAccept, "resume"}}};
        case T::TutorialBlackout:
            return {"messaging",
                    "blackout_title",
                    "messaging",
                    "blackout_body",
                    {{B::DialogAccept, "continue"}}};
        case T::TutorialCardWheel:
            return {"messaging",
                    "multi_card_title",
                    "messaging",
                    "multi_card_body",
                    {{B::DialogAccept, "continue"}}};
        case T::ExitApp:
            return {"menu",
                    "exit_title",
                    "menu",
                    "exit_body",
                    {{B::DialogCancel, "cancel"}, {B::DialogDestructive, "exit"}}};
        // The empty text id makes Rebuild show the type's name as the text.
        default:
            return {"", "", "", "", {{B::DialogAccept, "ok"}}};
    }
}

DialogOverlay& DialogOverlay::Install(Node& root) {
    // Takes the root's size as it is now, so the root must be sized before this call.
    Node& node = Child(root, "DialogOverlay", {}, root.size);
    node.pivot = {0, 0};
    node.SetDrawOrder(DRAW_ORDER);
    return node.AddComponent<DialogOverlay>();
}

void DialogOverlay::Update(float /*dt*/) {
    DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
    auto top = dialogs ? dialogs->GetActiveDialog() : nullptr;
    // The second test covers a dialog that was freed while shown: the weak pointer then locks to
    // null and equals a null top, yet the old panel still stands and has to go.
    if (top != _shown.lock() || (!top && _panel)) Rebuild(top);
}

// Finds the button by the node name that Rebuild gives it, so both must build the name the same
// way.
Node* DialogOverlay::ButtonNode(KestrixButtonType type) const {
    Node* panel = _panel.Get();
    return panel ? panel->FindDescendant("Button_" + std::to_string(static_cast<int>(type)))
                 : nullptr;
}

namespace {

std::string ButtonSprite(KestrixButtonType type) {
    switch (type) {
        case KestrixButtonType::DialogCancel:
        case KestrixButtonType::DialogCancelNoClose:
            return "button_cancel";
        case KestrixButtonType::DialogDestructive:
            return "button_destructive";
        default:
            return "button_accept";
    }
}

// An empty category means the look has no such text, so no lookup is made.
std::string Localized(const std::string& category, const std::string& id) {
    return category.empty() ? "" : Localization::Get(category, id);
}

}  // namespace

void DialogOverlay::Rebuild(const std::shared_ptr<DialogScreen>& dialog) {
    if (Node* old = _panel.Get()) Node::Destroy(old);
    _panel = Ref<Node>();
    // Recorded before the null check, so that closing the last dialog is remembered too and Update
    // does not rebuild on every frame.
    _shown = dialog;
    if (!dialog) return;
    Node& root = GetNode();
    // Scrim and panel both hang under this one node, so destroying it clears the whole dialog.
    Node& layer = Child(root, "Dialog", {root.size.x / 2, root.size.y / 2}, root.size);
    _panel = &layer;
    // The scrim catches every press outside the panel.
    AddImage(layer, "dialog_scrim", true, {0, 0, 0, 0.6f});
    Node& panel = Child(layer, "Panel", {0, 0}, {620, 340});
    AddImage(panel, "dialog_panel", true);
    const Look look = LookFor(dialog->Type);
    std::string title = Localized(look.titleCategory, look.titleId);
    std::string text = Localized(look.textCategory, look.textId);
    if (look.textId.empty()) text = ToString(dialog->Type);
    for (const auto& [placeholder, value] : dialog->StringReplace) {
        // The search goes on behind the inserted value. If "{n}" is replaced by "{n}!", the new
        // "{n}" is not matched again, which would otherwise never end.
        for (size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    AddText(Child(panel, "Title", {0, -115}, {540, 56}), title, 36, {1, 0.86f, 0.3f, 1});
    AddText(Child(panel, "Text", {0, -20}, {540, 120}), text, 26);
    const float spacing = 250;
    // Centres the row: two buttons start at -(2 - 1) * 250 / 2 = -125 and end at 125, a single one
    // sits at 0. At 220 wide they keep a gap of 30.
    float x = -(static_cast<float>(look.buttons.size()) - 1) * spacing / 2;
    for (const DialogButton& button : look.buttons) {
        Node& b = Child(panel, "Button_" + std::to_string(static_cast<int>(button.type)), {x, 105},
                        {220, 72});
        // Copied for the handler to capture, since look and its buttons are gone once Rebuild
        // returns.
        const KestrixButtonType type = button.type;
        AddButton(b, ButtonSprite(type), Localization::Get("buttons", button.label), 28).onClick =
            [type] {
                // The manager is looked up at press time, so the handler holds no pointer to it.
                if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance())
                    dialogs->OnDialogButtonClick(type);
            };
        x += spacing;
    }
    // Added for every dialog type, whatever LookFor lists, and named like the other buttons so
    // that ButtonNode finds it too.
    Node& close =
        Child(panel, "Button_" + std::to_string(static_cast<int>(KestrixButtonType::DialogClose)),
              {285, -145}, {60, 60});
    AddImage(close, "button_close", true);
    close.AddComponent<Button>().onClick = [] {
        if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance())
            dialogs->OnDialogButtonClick(KestrixButtonType::DialogClose);
    };
}

}  // namespace Kestrix
