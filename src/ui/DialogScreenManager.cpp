/*
 * Opens, fills, routes and closes modal dialogs. Opening runs through Show, which has CreateDialog
 * build a node and push it on the stack, pauses a round in play, then lets Fill set the texts and
 * Continue add buttons and start the intro; for the two image kinds Continue waits for the
 * picture. A press comes back through the handler from PressHandlerOf, is matched to an action or
 * a default in OnDialogButtonClick, and ends in Dismiss in the cases that close. The stack and
 * _pausedRound are the shared state: a dialog must be off the stack before Dismiss, because
 * resuming the round depends on the stack being empty.
 */
#include "ui/DialogScreenManager.h"

#include <algorithm>

#include "backend/BuildSettings.h"
#include "economy/ShopDialogScreen.h"
#include "economy/SpinForChipsDialogScreen.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/scene/Scene.h"
#include "round/GameController.h"
#include "social/MatchList.h"
#include "ui/AudioEngine.h"
#include "ui/DialogCatalogue.h"
#include "ui/Localization.h"
#include "ui/RootCanvas.h"

namespace Kestrix {
namespace {

const std::string TAG = "[DIALOG_SCREEN_MANAGER]";

std::string Resolve(const DialogCatalogue::TextKey& key,
                    const DialogScreenManager::Replacements& replace) {
    return DialogCatalogue::Resolve(key, replace);
}

// How long ago the opponent was last seen, as a line under the name: "Active 2 hours ago".
// An opponent whose last login is unknown (the simulated ones have none) gets no line.
std::string ActiveSince(int64_t lastLogin) {
    if (lastLogin <= 0) return "";
    // Clamped at 0 because the device clock may lag behind the login time: a login stamped 30
    // seconds ahead gives 0 and reads as active just now. From 60 seconds up the age is spelled
    // out, until the long limit below.
    const int64_t ago = std::max<int64_t>(0, DateUtil::GetUTCTimeStampInSeconds() - lastLogin);
    if (ago < 60) return Localization::Get("social", "active_just_now");
    if (ago >= MatchList::TWO_WEEKS * 86400)
        return Localization::Get("social", "active_over_a_week");
    return Localization::Get("social", "active_since",
                             {{"{when}", MatchList::GetFriendlyEllapsedTimeString(ago)}});
}

// A missing file gives an empty string and a warning, so the legal dialog still opens, just
// without its text.
std::string LicenseText() {
    const auto text = ReadWholeFile(Paths::ContentDirectory() / "strings" / "license.txt");
    if (!text)
        Log::Warning("[LegalDialogScreen] The licence text resource Strings/license is missing");
    return text.value_or("");
}

// Null when no game controller exists, as dialogs are also shown outside a round; callers check
// before use.
GameController* RoundController() {
    return GameController::TryInstance();
}

}  // namespace

DialogScreenManager::DialogScreenManager() = default;

// The handler holds a Ref and looks the manager up at press time, so it may be called after the
// dialog or the manager has gone and then does nothing.
KestrixButton::ButtonClickDelegate DialogScreenManager::PressHandlerOf(DialogScreen& dialog) {
    Ref<DialogScreen> ref = &dialog;
    return [ref](KestrixButtonType type) {
        DialogScreenManager* manager = DialogScreenManager::TryInstance();
        // A dialog that is going away, or one under another, takes no presses.
        if (!manager || !ref.Get() || manager->GetActiveDialog() != ref.Get()) return;
        manager->OnDialogButtonClick(type);
    };
}

DialogScreen* DialogScreenManager::ShowDialog(DialogScreenType screenType, Action acceptPressed,
                                              Action cancelPressed, Replacements stringReplace,
                                              std::any data, Action destructiveCancelPressed,
                                              Action closePressed) {
    const DialogCatalogue::Entry& entry = DialogCatalogue::For(screenType);
    if (screenType == DialogScreenType::MessageGameExit) {
        // The music drops while the player decides whether to leave; DefaultCancel brings it up
        // again to 0.25, four times this level.
        if (AudioEngine* audio = AudioEngine::TryInstance())
            audio->FadeMusicToVolume(0.0625f, 0.5f);
    }
    if (!entry.known)
        Log::Error(TAG + "::ShowDialog(): no template for type " + ToString(screenType));
    // An unknown type is passed on as a null entry, so Show logs the failure and returns nullptr
    // in one place for every cause.
    return Show(screenType, entry.known ? &entry : nullptr, std::move(acceptPressed),
                std::move(cancelPressed), stringReplace, data, std::move(destructiveCancelPressed),
                std::move(closePressed));
}

DialogScreen* DialogScreenManager::ShowMessageDialog(const DialogCatalogue::Entry& entry,
                                                     Action acceptPressed, Action cancelPressed,
                                                     Replacements stringReplace,
                                                     Action closePressed) {
    // With type None none of the type-specific steps apply, and with no destructive action a
    // destructive press simply closes the dialog.
    return Show(DialogScreenType::None, &entry, std::move(acceptPressed), std::move(cancelPressed),
                stringReplace, {}, {}, std::move(closePressed));
}

DialogScreen* DialogScreenManager::Show(DialogScreenType screenType,
                                        const DialogCatalogue::Entry* entry, Action acceptPressed,
                                        Action cancelPressed, const Replacements& stringReplace,
                                        const std::any& data, Action destructiveCancelPressed,
                                        Action closePressed) {
    DialogScreen* dialog = entry ? CreateDialog(screenType, entry->kind) : nullptr;
    if (!dialog) {
        Log::Error(TAG + "::ShowDialog(" + ToString(screenType) + "): Failed to create Dialog!");
        return nullptr;
    }
    dialog->AcceptPressed = std::move(acceptPressed);
    dialog->CancelPressed = std::move(cancelPressed);
    dialog->DestructiveCancelPressed = std::move(destructiveCancelPressed);
    dialog->ClosePressed = std::move(closePressed);
    // Pausing waits until the dialog exists: a failed creation has returned by now, and would
    // otherwise leave the round paused with no dialog whose closing resumes it.
    ConditionallyPauseRound();
    Log::Info(TAG + " ShowDialog " + ToString(screenType));
    // The entry is copied into shared ownership because a picture may finish loading after this
    // call has returned, when the caller's entry, passed only by reference, may be gone. For the
    // same reason the returned dialog of an image kind can still be invisible.
    Fill(*dialog, std::make_shared<const DialogCatalogue::Entry>(*entry), data, stringReplace);
    return dialog;
}

// Returns nullptr, with the stack untouched, when there is no scene, no root canvas, no usable
// template or no DialogScreen on the built node.
DialogScreen* DialogScreenManager::CreateDialog(DialogScreenType type, DialogKind kind) {
    Scene* scene = Scene::TryInstance();
    Node* root = scene ? scene->Root().FindDescendant(RootCanvas::NODE_NAME) : nullptr;
    if (!root) return nullptr;
    const DialogTemplate* chosen = nullptr;
    for (const DialogTemplate& t : Templates) {
        if (t.kind == kind && t.build) {
            chosen = &t;
            break;
        }
    }
    if (!chosen) return nullptr;
    auto node = chosen->build();
    auto* dialog = node ? node->GetComponent<DialogScreen>() : nullptr;
    if (!dialog) return nullptr;
    node->SetName(std::string("Dialog_") + ToString(type));
    // The size is read before the push below: the first dialog gets 600, one opened over two
    // others gets 620.
    node->SetDrawOrder(DRAW_ORDER + 10 * static_cast<int>(_activeDialogScreens.size()));
    root->AddChild(std::move(node));
    dialog->Type = type;
    // Hidden until Continue shows it, yet already on the stack: from here on it is the active
    // dialog, so the one beneath takes no presses even while a picture is loading.
    dialog->SetVisible(false);
    _activeDialogScreens.emplace_back(dialog);
    return dialog;
}

void DialogScreenManager::Fill(DialogScreen& dialog,
                               std::shared_ptr<const DialogCatalogue::Entry> shared,
                               const std::any& data, const Replacements& replace) {
    const DialogCatalogue::Entry& entry = *shared;
    const std::string title = Resolve(entry.title, replace);
    const std::string text = Resolve(entry.text, replace);
    // The pointer form of any_cast gives nullptr on a type mismatch instead of throwing. The type
    // must match exactly: a string literal stored in the data is a const char*, not a std::string,
    // and counts as no text.
    const std::string* dataText = std::any_cast<std::string>(&data);
    Ref<DialogScreen> ref = &dialog;
    Replacements kept = replace;
    // Runs when the picture is in place, possibly much later, so it keeps its own copies of the
    // entry and replacements and checks that the dialog still exists.
    auto loaded = [this, ref, shared, kept] {
        if (DialogScreen* d = ref.Get()) Continue(*d, *shared, kept);
    };
    if (auto* message = dynamic_cast<MessageDialogScreen*>(&dialog)) {
        message->Populate(title, text, entry.scrim);
    } else if (auto* withImage = dynamic_cast<MessageImageDialogScreen*>(&dialog)) {
        // The image kinds return early because the loaded callback calls Continue; falling through
        // as well would add the buttons twice and show the dialog before its picture.
        withImage->Populate(title, text, dataText ? *dataText : entry.image, loaded);
        return;
    } else if (auto* image = dynamic_cast<ImageDialogScreen*>(&dialog)) {
        image->Populate(title, Resolve(entry.caption, replace), dataText ? *dataText : entry.image,
                        loaded);
        return;
    } else if (auto* simple = dynamic_cast<SimpleMessageDialogScreen*>(&dialog)) {
        simple->Populate(text);
    } else if (auto* social = dynamic_cast<NewSocialGameDialogScreen*>(&dialog)) {
        const auto* opponent = std::any_cast<SocialOpponent>(&data);
        // Wrong or absent data is logged but does not stop the dialog: it opens with empty name,
        // activity line and picture.
        if (!opponent) {
            Log::Error(TAG + " New Social Game - Invalid data type: " +
                       (data.has_value() ? data.type().name() : "none"));
        }
        social->Populate(title, opponent ? opponent->Name : "",
                         opponent ? ActiveSince(opponent->LastLoginSeconds) : "",
                         opponent ? opponent->Picture : "");
    } else if (auto* options = dynamic_cast<OptionsDialogScreen*>(&dialog)) {
        options->Populate();
    } else if (auto* legal = dynamic_cast<LegalDialogScreen*>(&dialog)) {
        legal->Populate(LicenseText());
        legal->TermsPressed = [] {
            if (Device* device = Device::TryInstance())
                device->OpenUrl(BuildSettings::TERMS_PAGE_URL);
        };
    } else if (auto* items = dynamic_cast<ItemTypesDialogScreen*>(&dialog)) {
        items->Populate(title);
    } else if (auto* loading = dynamic_cast<LoadingOverlay*>(&dialog)) {
        loading->Populate(text);
    } else if (auto* spin = dynamic_cast<SpinForChipsDialogScreen*>(&dialog)) {
        if (!dataText && data.has_value()) {
            Log::Error(TAG + " Spin For Chips Dialog - Invalid data type: " + data.type().name() +
                       ", expecting string");
        }
        spin->Populate(dataText ? *dataText : "");
    } else if (auto* shop = dynamic_cast<ShopDialogScreen*>(&dialog)) {
        // A text as data names the category of the items to sell, with no title (the
        // header's counters open the shop of their own item so).
        std::string category = "chips";
        // Any type other than NeedMoreChips and ShopKeys sells powerups by default. Data overrides
        // this: NeedMoreChips with "keys" as data shows the keys with no title, while without data
        // it shows chips under its catalogue title.
        if (dialog.Type != DialogScreenType::NeedMoreChips)
            category = dialog.Type == DialogScreenType::ShopKeys ? "keys" : "powerups";
        const bool titled = dialog.Type == DialogScreenType::NeedMoreChips && !dataText;
        shop->Populate(titled ? title : "", dataText ? *dataText : category);
    }
    Continue(dialog, entry, replace);
}

// Second half of opening, run once the content is in. Buttons and the close handler are set before
// the dialog turns visible, so the intro starts on a complete panel.
void DialogScreenManager::Continue(DialogScreen& dialog, const DialogCatalogue::Entry& entry,
                                   const Replacements& replace) {
    for (const DialogCatalogue::ButtonEntry& button : entry.buttons) {
        std::string label = Resolve(button.label, replace);
        if (dialog.Type == DialogScreenType::NewSocialGame) {
            label = "<sprite name=\"chip_icon\">" + label;
        }
        dialog.AddButton(button.type, label, PressHandlerOf(dialog));
    }
    dialog.CloseButtonClickDelegate = PressHandlerOf(dialog);
    dialog.SetVisible(true);
    dialog.PlayIntro();
}

// Looks only at the top slot: if that Ref has lost its dialog the result is nullptr, even with
// live dialogs lower down.
DialogScreen* DialogScreenManager::GetActiveDialog() const {
    return _activeDialogScreens.empty() ? nullptr : _activeDialogScreens.back().Get();
}

DialogScreen* DialogScreenManager::FindOpen(DialogScreenType type) const {
    // Searched from the top, so of two open dialogs of one type the later one is found; slots
    // whose dialog has gone are skipped.
    for (auto open = _activeDialogScreens.rbegin(); open != _activeDialogScreens.rend(); ++open) {
        DialogScreen* dialog = open->Get();
        if (dialog && dialog->Type == type) return dialog;
    }
    return nullptr;
}

void DialogScreenManager::CloseDialog() {
    if (_activeDialogScreens.empty()) {
        Log::Error(TAG +
                   "::CloseDialog(): Tried to close a dialog but _activeDialogScreens was null!");
        return;
    }
    DialogScreen* dialog = _activeDialogScreens.back().Get();
    // Popped before anything else, since the resume check further on needs the stack without this
    // dialog.
    _activeDialogScreens.pop_back();
    if (!dialog) {
        Log::Error(TAG +
                   "::CloseDialog(): Tried to close a dialog but _activeDialogScreens was null!");
        // The dialog vanished without being closed here; its slot may have been the last one, so
        // the round still gets its chance to resume.
        ConditionallyResumeRound();
        return;
    }
    Dismiss(*dialog);
}

bool DialogScreenManager::CloseDialog(DialogScreen* dialog) {
    // Null has to be refused up front: a stack slot whose dialog has gone also yields null and
    // would match in the search below, leading to a null dereference.
    if (!dialog) return false;
    auto open = std::find_if(_activeDialogScreens.begin(), _activeDialogScreens.end(),
                             [dialog](const Ref<DialogScreen>& d) { return d.Get() == dialog; });
    if (open == _activeDialogScreens.end()) return false;
    _activeDialogScreens.erase(open);
    Dismiss(*dialog);
    return true;
}

Ref<DialogScreen> DialogScreenManager::ShowOverlay(DialogScreenType type) {
    DialogScreenManager* manager = TryInstance();
    return manager ? manager->ShowDialog(type) : nullptr;
}

void DialogScreenManager::CloseOverlay(const Ref<DialogScreen>& overlay) {
    // An overlay that has already been closed or destroyed is not found on the stack, so closing
    // it twice does no harm and leaves other dialogs open.
    if (DialogScreenManager* manager = TryInstance()) manager->CloseDialog(overlay.Get());
}

// `dialog` has left the stack.
void DialogScreenManager::Dismiss(DialogScreen& dialog) {
    dialog.DestroyButtons();
    // Done whatever _pausedRound says: that flag is set only if a dialog opened over a round in
    // play, so a round that was already halted then would not be released by the check at the end.
    if (dialog.Type == DialogScreenType::MessageGameExit) {
        if (GameController* controller = RoundController()) controller->Unpause();
    }
    dialog.CloseButtonClickDelegate = nullptr;
    // The closing dialog no longer takes taps: what is under it answers at once.
    if (auto* group = dialog.GetNode().GetComponent<CanvasGroup>()) {
        group->interactable = false;
        group->blocksRaycasts = false;
    }
    dialog.PlayOutro();
    // Does not wait for the outro: the clock restarts as soon as the stack is empty, while the
    // panel may still be animating out.
    ConditionallyResumeRound();
}

void DialogScreenManager::OnDialogButtonClick(KestrixButtonType buttonType) {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    DialogScreen* dialog = GetActiveDialog();
    // The action outlives the dialog, which closing destroys.
    auto closeThen = [this](Action action) {
        // Closing must come first. If the action opened a dialog before this call, CloseDialog
        // would pop that new one instead of the pressed one. Closing the last dialog may resume
        // the round, and an action that opens another dialog pauses it again through Show.
        CloseDialog();
        if (action) action();
    };
    switch (buttonType) {
        case KestrixButtonType::DialogClose:
            // The only outcome that asks CanClose; accept, destructive and cancel close
            // regardless.
            if (dialog && dialog->CanClose()) closeThen(dialog->ClosePressed);
            break;
        case KestrixButtonType::DialogAccept:
            if (!dialog) {
                Log::Error(TAG + "::OnDialogAcceptPressed(): Active Dialog Screen is null!");
            } else {
                // An empty action is fine here: the dialog just closes.
                closeThen(dialog->AcceptPressed);
            }
            break;
        case KestrixButtonType::DialogDestructive:
            if (!dialog) {
                Log::Error(TAG + "::OnDialogDestructPressed(): Active Dialog Screen is null!");
            } else if (dialog->DestructiveCancelPressed) {
                // The caller's action replaces the built-in one rather than adding to it: a
                // MessageGameExit dialog given its own action does not call LeaveRound from here.
                closeThen(dialog->DestructiveCancelPressed);
            } else {
                DefaultDestructive(*dialog);
            }
            break;
        case KestrixButtonType::DialogCancel:
            if (!dialog) {
                Log::Error(TAG + "::OnDialogCancelPressed(): Active Dialog Screen is null!");
            } else if (dialog->CancelPressed) {
                closeThen(dialog->CancelPressed);
            } else {
                DefaultCancel(*dialog);
            }
            break;
        case KestrixButtonType::DialogCancelNoClose:
            if (dialog && dialog->CancelPressed) {
                // Called through a copy because the action may itself close the dialog, and the
                // member must not be destroyed or changed while it runs. Without an action the
                // press only makes the click sound.
                Action action = dialog->CancelPressed;
                action();
            }
            break;
        default:
            break;
    }
}

// Acts first and closes afterwards; types other than the two named here have no built-in effect
// and only close.
void DialogScreenManager::DefaultDestructive(DialogScreen& dialog) {
    if (dialog.Type == DialogScreenType::ExitApp) {
        if (Device* device = Device::TryInstance()) device->Quit();
    } else if (dialog.Type == DialogScreenType::MessageGameExit) {
        if (GameController* controller = RoundController()) controller->LeaveRound();
    }
    CloseDialog();
}

void DialogScreenManager::DefaultCancel(DialogScreen& dialog) {
    if (dialog.Type == DialogScreenType::MessageGameExit) {
        if (GameController* controller = RoundController()) controller->Unpause();
        // Undoes the fade made when the exit dialog opened. It belongs to the default alone, so a
        // caller passing its own cancel action takes over the music level too.
        if (AudioEngine* audio = AudioEngine::TryInstance()) audio->FadeMusicToVolume(0.25f, 0.5f);
    }
    CloseDialog();
}

void DialogScreenManager::OpenStorePage() {
    if (Device* device = Device::TryInstance()) device->OpenUrl(BuildSettings::STORE_PAGE_URL);
}

void DialogScreenManager::OpenRatingPage() {
    if (Device* device = Device::TryInstance()) device->OpenUrl(BuildSettings::RATING_PAGE_URL);
}

void DialogScreenManager::ConditionallyPauseRound() {
    GameController* controller = RoundController();
    if (!controller || !controller->IsPlaying()) return;
    controller->Pause();
    // Set only after a pause made here. A second dialog opening over the paused round leaves the
    // flag as it is, so the first pause is still remembered.
    _pausedRound = true;
}

void DialogScreenManager::ConditionallyResumeRound() {
    // With two dialogs open, closing one leaves the stack non-empty and the round paused; closing
    // the other gets past this line.
    if (!_pausedRound || !_activeDialogScreens.empty()) return;
    // Cleared before the controller is looked at, so that when the round has ended or its
    // controller is gone the flag does not carry over to a later round.
    _pausedRound = false;
    GameController* controller = RoundController();
    // A round that finished or was never started behind the dialog is left alone.
    if (controller && controller->HasStarted() && !controller->Finished) controller->Unpause();
}

}  // namespace Kestrix
