#pragma once
// EconomyDialogs: the one way the store, the purchases and the slot machine ask for a
// catalogue dialog. The shell's dialog manager answers when it runs; without one (headless
// runs) each request is answered at once with its default outcome and logged, so a purchase
// or a spin never waits on a dialog nobody can see.
#include <functional>
#include <map>
#include <string>

#include "ui/DialogScreenManager.h"

namespace Kestrix {

struct DialogRequest {
    using Action = std::function<void()>;
    DialogScreenType Type = DialogScreenType::None;
    Action AcceptPressed;
    Action CancelPressed;
    std::map<std::string, std::string> StringReplace;
    std::string Data;  // the dialog's data: an image's asset name, or SpinForChips' title
    bool AcceptByDefault = false;  // the outcome without a dialog manager
    // A dialog outside the catalogue (Type None): its title and message keys in table "shop"
    // and its buttons' labels in table "buttons" (empty: no button; cancel shows on the
    // left, accept on the right).
    std::string TitleKey;
    std::string MessageKey;
    std::string AcceptLabel;
    std::string CancelLabel;
};

// A catalogue dialog of `type`, with its data and accept action.
inline DialogRequest CatalogueDialog(DialogScreenType type, std::string data = {},
                                     DialogRequest::Action accept = {}) {
    DialogRequest request;
    request.Type = type;
    request.Data = std::move(data);
    request.AcceptPressed = std::move(accept);
    return request;
}

class EconomyDialogs {
  public:
    static constexpr const char* LOG_TAG = "[EconomyDialogs]";
    using Presenter = std::function<void(DialogRequest)>;

    static void Show(DialogRequest request);
    // The confirmation of a test purchase: says that it is one and that no money moves.
    static void ConfirmTestPurchase(const std::string& displayName, DialogRequest::Action accept,
                                    DialogRequest::Action cancel);
    // Closes the topmost open dialog of that type (one this flow opened), if any.
    static void Close(DialogScreenType type);
    // Replaces how requests are answered (tests, a shell with its own dialogs); empty: the
    // dialog manager, or the default outcome without one.
    static void SetPresenter(Presenter presenter) { _presenter = std::move(presenter); }

  private:
    static inline Presenter _presenter;
};

}  // namespace Kestrix
