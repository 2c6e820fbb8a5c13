/*
 * Keeps the shared profile and events, and turns store redirects and deep links into device calls,
 * dialogs or menu events. The profile pointer is replaced but never left null, which is what lets
 * CurrentUserData dereference it unchecked.
 */
#include "backend/Global.h"

#include "backend/BuildSettings.h"
#include "gamedata/GameDataManager.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix {

std::shared_ptr<UserData> Global::_userData = std::make_shared<UserData>();

UserData& Global::CurrentUserData() {
    return *_userData;
}

void Global::SetUserData(std::shared_ptr<UserData> userData) {
    // A null argument gives a fresh empty profile.
    _userData = userData ? std::move(userData) : std::make_shared<UserData>();
}

void Global::RedirectToAppStore() {
    if (Device* device = Device::TryInstance()) device->OpenUrl(BuildSettings::STORE_PAGE_URL);
}

void Global::RedirectToAppStoreRatings() {
    if (Device* device = Device::TryInstance()) device->OpenUrl(BuildSettings::RATING_PAGE_URL);
}

int32_t Global::GetAppVersion() {
    return GameDataManager::GetGlobal<int32_t>("current_app_version_android", 0);
}

void Global::DeepLinkCallback(const std::string& link) {
    std::string action = link;
    const std::string base = BuildSettings::DEEP_LINK_BASE_URL;
    if (action.compare(0, base.size(), base) == 0) action.erase(0, base.size());
    Log::Tagged(LogLevel::Info, LOG_TAG, "Deep link " + action);
    if (action == SPIN_FOR_CHIPS_LINK) {
        UserData& profile = CurrentUserData();
        // The reward is claimed before the dialog is shown, and also when there is no dialog
        // manager.
        if (profile.IsRegenReady()) profile.ClaimRegenReward();
        if (auto* dialogs = DialogScreenManager::TryInstance())
            dialogs->ShowDialog(DialogScreenType::SpinForChips);
    } else if (action == VISIT_STORE_LINK) {
        MainMenuSelectEvent().Raise(MainMenuSelect::Shop);
        ShopSelect().Raise(Store::ShopSelectEnum::ChipsCoins);
    }
}

void Global::Reset() {
    _userData = std::make_shared<UserData>();
    _appUser.reset();
    // Replacing the event objects drops their listeners; a reference taken from an accessor before
    // the reset is no longer valid afterwards.
    _startGame = std::make_unique<Event<>>();
    _itemPurchased = std::make_unique<Event<>>();
    _storeLoaded = std::make_unique<Event<>>();
    _mainMenuSelect = std::make_unique<Event<MainMenuSelect>>();
    _shopSelect = std::make_unique<Event<Store::ShopSelectEnum>>();
}

namespace {
const ProcessState::Registration registration{"Global", ProcessState::RANK_BACKEND, &Global::Reset};
}  // namespace

}  // namespace Kestrix
