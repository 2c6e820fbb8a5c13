/*
 * Answers a dialog request by the first of four means that works: a presenter set with
 * SetPresenter, the manager's catalogue dialog, a message dialog built here from text keys, or the
 * request's default action. ConfirmTestPurchase fills in a request and sends it the same way. The
 * presenter is static, so it applies to all requests until it is replaced or emptied.
 */
#include "economy/EconomyDialogs.h"

#include <any>

#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "ui/DialogCatalogue.h"

namespace Kestrix {

void EconomyDialogs::Show(DialogRequest request) {
    // A presenter takes the whole request, its two actions included; neither the log line nor the
    // default outcome below is reached then.
    if (_presenter) {
        _presenter(std::move(request));
        return;
    }
    auto* dialogs = DialogScreenManager::TryInstance();
    if (dialogs && request.Type != DialogScreenType::None) {
        std::any data;
        if (!request.Data.empty()) data = request.Data;
        // A false answer is not final: it falls through to the message dialog, if there is a title
        // key, and then to the default outcome.
        if (dialogs->ShowDialog(request.Type, request.AcceptPressed, request.CancelPressed,
                                request.StringReplace, std::move(data)))
            return;
    }
    if (dialogs && !request.TitleKey.empty()) {
        DialogCatalogue::Entry entry;
        entry.kind = DialogKind::Message;
        entry.title = {"shop", request.TitleKey, "", false};
        entry.text = {"shop", request.MessageKey, "", true};
        // Cancel left, the confirming button right, as the catalogue's dialogs have them.
        if (!request.CancelLabel.empty())
            entry.buttons.push_back(
                {KestrixButtonType::DialogCancel, {"buttons", request.CancelLabel, "", false}});
        if (!request.AcceptLabel.empty())
            entry.buttons.push_back(
                {KestrixButtonType::DialogAccept, {"buttons", request.AcceptLabel, "", false}});
        // The close control means no, as the cancel button does.
        DialogRequest::Action close = request.CancelPressed;
        if (dialogs->ShowMessageDialog(entry, request.AcceptPressed, request.CancelPressed,
                                       request.StringReplace, std::move(close)))
            return;
    }
    // No dialog could be shown: the request's default outcome.
    std::string name =
        request.Type == DialogScreenType::None ? request.TitleKey : ToString(request.Type);
    Log::Info(std::string(LOG_TAG) + " No dialog for " + name + ":" +
              (request.AcceptByDefault ? " accepted" : " dismissed") + " by default");
    auto& action = request.AcceptByDefault ? request.AcceptPressed : request.CancelPressed;
    // The action runs inside this call, before Show returns; with an empty one the request simply
    // ends.
    if (action) action();
}

void EconomyDialogs::ConfirmTestPurchase(const std::string& displayName,
                                         DialogRequest::Action accept,
                                         DialogRequest::Action cancel) {
    DialogRequest request;
    request.TitleKey = "test_purchase_title";
    request.MessageKey = "test_purchase_message";
    request.StringReplace = {{"{item}", displayName}};
    request.AcceptPressed = std::move(accept);
    request.CancelPressed = std::move(cancel);
    request.AcceptLabel = "buy";
    request.CancelLabel = "cancel";
    // Without a dialog manager the test purchase goes ahead at once, unlike a plain request, whose
    // default is to cancel.
    request.AcceptByDefault = true;
    Show(std::move(request));
}

void EconomyDialogs::Close(DialogScreenType type) {
    // With a presenter the requests did not go to the manager, so it has none of their dialogs to
    // close.
    if (_presenter) return;
    auto* dialogs = DialogScreenManager::TryInstance();
    if (!dialogs) return;
    dialogs->CloseDialog(dialogs->FindOpen(type));
}

namespace {
const ProcessState::Registration registration{"EconomyDialogs", ProcessState::RANK_ECONOMY,
                                              [] { EconomyDialogs::SetPresenter(nullptr); }};
}  // namespace

}  // namespace Kestrix
