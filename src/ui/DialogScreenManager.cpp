#include "ui/DialogScreenManager.h"

#include "platform/Device.h"
#include "platform/Log.h"
#include "round/GameController.h"
#include "ui/AudioEngine.h"

namespace Kestrix {

const char* ToString(DialogScreenType type) {
    static const char* NAMES[] = {"None",
                                  "Legal",
                                  "Options",
                                  "NewSocialGame",
                                  "MessageGameExit",
                                  "MessageNoSpins",
                                  "MessageChests",
                                  "MessageVideoWatched",
                                  "NotEnoughChips",
                                  "NotEnoughCoins",
                                  "NotEnoughKeys",
                                  "NoPowerups",
                                  "NoKeys",
                                  "ResignGame",
                                  "SpinForChips",
                                  "FreeElitePower2Bingos",
                                  "RateApp2Bingos",
                                  "RateAppFreeSpin",
                                  "GooglePlusOne",
                                  "XpCapReached",
                                  "NewTitleUpgrade",
                                  "LevelLockReached",
                                  "PostBlackoutMessaging",
                                  "AnalyticsConsent",
                                  "TutorialWelcome",
                                  "UpgradeBonusConfirmation",
                                  "UpgradePrompt",
                                  "OutOfChips",
                                  "NeedMoreChips",
                                  "ShopPowerups",
                                  "ShopKeys",
                                  "TutorialBlackout",
                                  "TutorialDaubMistake",
                                  "TutorialBingoMistake",
                                  "TutorialHowToBingo",
                                  "ItemTypes",
                                  "Loading",
                                  "CreatingGame",
                                  "GamePaused",
                                  "OutOfDate",
                                  "ErrorWithServers",
                                  "NeedToShutdown",
                                  "TutorialCardWheel",
                                  "ExitApp"};
    const int index = static_cast<int>(type);
    return index >= 0 && index < static_cast<int>(std::size(NAMES)) ? NAMES[index] : "?";
}

std::shared_ptr<DialogScreen> DialogScreenManager::ShowDialog(
    DialogScreenType screenType, Action acceptPressed, Action cancelPressed,
    std::map<std::string, std::string> stringReplace, Action destructiveCancelPressed,
    Action closePressed) {
    const int index = static_cast<int>(screenType);
    if (index < 1 || index > static_cast<int>(DialogScreenType::ExitApp)) {
        Log::Error(std::string("[DIALOG_SCREEN_MANAGER]::ShowDialog(") + ToString(screenType) +
                   "): Failed to create Dialog!");
        return nullptr;
    }
    if (screenType == DialogScreenType::MessageGameExit) {
        if (AudioEngine* audio = AudioEngine::TryInstance()) audio->FadeMusicToVolume(0.0625f, 0.5f);
    }
    auto dialog = std::make_shared<DialogScreen>();
    dialog->Type = screenType;
    dialog->AcceptPressed = std::move(acceptPressed);
    dialog->CancelPressed = std::move(cancelPressed);
    dialog->DestructiveCancelPressed = std::move(destructiveCancelPressed);
    dialog->ClosePressed = std::move(closePressed);
    dialog->StringReplace = std::move(stringReplace);
    _activeDialogScreens.push_back(dialog);
    Log::Tagged(LogLevel::Info, LOG_TAG, std::string("ShowDialog ") + ToString(screenType));
    return dialog;
}

std::shared_ptr<DialogScreen> DialogScreenManager::GetActiveDialog() const {
    return _activeDialogScreens.empty() ? nullptr : _activeDialogScreens.back();
}

void DialogScreenManager::CloseDialog() {
    if (_activeDialogScreens.empty()) {
        Log::Error(
            "[DIALOG_SCREEN_MANAGER]::CloseDialog(): Tried to close a dialog but "
            "_activeDialogScreens was null!");
        return;
    }
    auto dialog = _activeDialogScreens.back();
    _activeDialogScreens.pop_back();
    dialog->Open = false;
    if (dialog->Type == DialogScreenType::MessageGameExit) {
        if (GameController* controller = GameController::TryInstance()) controller->Unpause();
    }
}

void DialogScreenManager::OnDialogButtonClick(KestrixButtonType buttonType) {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    auto dialog = GetActiveDialog();
    auto closeThen = [this](const Action& action) {
        CloseDialog();
        if (action) action();
    };
    switch (buttonType) {
        case KestrixButtonType::DialogClose:
            if (dialog) closeThen(dialog->ClosePressed);
            break;
        case KestrixButtonType::DialogAccept:
            if (!dialog) {
                Log::Error(
                    "[DIALOG_SCREEN_MANAGER]::OnDialogAcceptPressed(): Active Dialog Screen is "
                    "null!");
            } else {
                closeThen(dialog->AcceptPressed);
            }
            break;
        case KestrixButtonType::DialogDestructive:
            if (!dialog) {
                Log::Error(
                    "[DIALOG_SCREEN_MANAGER]::OnDialogDestructPressed(): Active Dialog Screen is "
                    "null!");
            } else if (dialog->DestructiveCancelPressed) {
                closeThen(dialog->DestructiveCancelPressed);
            } else {
                DefaultDestructive(dialog->Type);
            }
            break;
        case KestrixButtonType::DialogCancel:
            if (!dialog) {
                Log::Error(
                    "[DIALOG_SCREEN_MANAGER]::OnDialogCancelPressed(): Active Dialog Screen is "
                    "null!");
            } else if (dialog->CancelPressed) {
                closeThen(dialog->CancelPressed);
            } else {
                DefaultCancel(dialog->Type);
            }
            break;
        case KestrixButtonType::DialogCancelNoClose:
            if (dialog && dialog->CancelPressed) dialog->CancelPressed();
            break;
        default:
            break;
    }
}

void DialogScreenManager::DefaultDestructive(DialogScreenType type) {
    if (type == DialogScreenType::ExitApp) {
        if (Device* device = Device::TryInstance()) device->Quit();
    } else if (type == DialogScreenType::MessageGameExit) {
        if (GameController* controller = GameController::TryInstance()) controller->LeaveRound();
    }
    CloseDialog();
}

void DialogScreenManager::DefaultCancel(DialogScreenType type) {
    if (type == DialogScreenType::MessageGameExit) {
        if (GameController* controller = GameController::TryInstance()) controller->Unpause();
        if (AudioEngine* audio = AudioEngine::TryInstance()) audio->FadeMusicToVolume(0.25f, 0.5f);
    }
    CloseDialog();
}

}  // namespace Kestrix
