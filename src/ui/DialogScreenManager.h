#pragma once
// DialogScreenManager: every modal message is a numbered dialog type shown through
// ShowDialog. The manager takes the template of the type's kind, fills in the
// catalogue's localized title, text and buttons, keeps the open dialogs on a stack
// and routes every press of the top dialog to the caller's action for that outcome
// or to a built-in default. Actions run after the pressed dialog has left the
// stack, so an action may open the next dialog.
//
// Dialogs are created under the root layout object ("RootCanvas") and drawn above
// every screen; a dialog's dimmed background takes every tap that misses its panel,
// so nothing behind it is pressed. A dialog that opens while a round is being
// played pauses the round's clock until the last dialog has closed.
//
// Thread safety: main thread only.
#include <any>
#include <map>
#include <string>
#include <vector>

#include "platform/Singleton.h"
#include "ui/DialogCatalogue.h"
#include "ui/DialogScreen.h"

namespace Kestrix {

class DialogScreenManager : public ProcessWide<DialogScreenManager> {
  public:
    static constexpr const char* LOG_TAG = "DIALOG_SCREEN_MANAGER";
    static constexpr int DRAW_ORDER = 600;  // the first dialog; each one above adds 10
    using Action = DialogScreen::Action;
    using Replacements = std::map<std::string, std::string>;
    using Template = std::function<std::shared_ptr<Node>()>;

    struct DialogTemplate {
        DialogKind kind;
        Template build;
    };
    // Ordered; the first template of the kind a type needs is used.
    std::vector<DialogTemplate> Templates;

    DialogScreenManager();

    // `data`: the image asset name (std::string) for the image kinds, the title text
    // (std::string) for SpinForChips, the opponent (SocialOpponent) for NewSocialGame.
    DialogScreen* ShowDialog(DialogScreenType screenType, Action acceptPressed = {},
                             Action cancelPressed = {}, Replacements stringReplace = {},
                             std::any data = {}, Action destructiveCancelPressed = {},
                             Action closePressed = {});
    // A message dialog outside the catalogue (type None), described by `entry` as the
    // catalogue describes its own: its kind, title and text keys and buttons.
    DialogScreen* ShowMessageDialog(const DialogCatalogue::Entry& entry, Action acceptPressed = {},
                                    Action cancelPressed = {}, Replacements stringReplace = {},
                                    Action closePressed = {});
    // The top dialog, or nullptr.
    DialogScreen* GetActiveDialog() const;
    // The topmost open dialog of that type, or nullptr.
    DialogScreen* FindOpen(DialogScreenType type) const;
    // A press on the top dialog's button of that kind (after the "click" sound).
    void OnDialogButtonClick(KestrixButtonType buttonType);
    // Closes the top dialog.
    void CloseDialog();
    // Closes `dialog` wherever it is on the stack (an owner closing the overlay it
    // opened); false and nothing else when it is none or has already been closed.
    bool CloseDialog(DialogScreen* dialog);
    // A loading overlay its owner closes when the awaited answer comes (the back key may
    // have closed it before): opened on the manager if there is one, else none.
    static Ref<DialogScreen> ShowOverlay(DialogScreenType type);
    static void CloseOverlay(const Ref<DialogScreen>& overlay);
    size_t OpenCount() const { return _activeDialogScreens.size(); }

    // The pages the catalogue's actions lead to (settings of the build).
    static void OpenStorePage();
    static void OpenRatingPage();

  private:
    DialogScreen* Show(DialogScreenType screenType, const DialogCatalogue::Entry* entry,
                       Action acceptPressed, Action cancelPressed,
                       const Replacements& stringReplace, const std::any& data,
                       Action destructiveCancelPressed, Action closePressed);
    DialogScreen* CreateDialog(DialogScreenType type, DialogKind kind);
    void Fill(DialogScreen& dialog, std::shared_ptr<const DialogCatalogue::Entry> entry,
              const std::any& data, const Replacements& replace);
    void Continue(DialogScreen& dialog, const DialogCatalogue::Entry& entry,
                  const Replacements& replace);
    // The press handler of `dialog`'s buttons and close control: a press reaches
    // OnDialogButtonClick only while `dialog` is the top dialog.
    static KestrixButton::ButtonClickDelegate PressHandlerOf(DialogScreen& dialog);
    void Dismiss(DialogScreen& dialog);
    void DefaultDestructive(DialogScreen& dialog);
    void DefaultCancel(DialogScreen& dialog);
    void ConditionallyPauseRound();
    void ConditionallyResumeRound();

    std::vector<Ref<DialogScreen>> _activeDialogScreens;
    bool _pausedRound = false;  // this manager paused the round for its dialogs
};

}  // namespace Kestrix
