/*
 * Signs the player in and then walks a chain of steps, each calling the next or handing it to a
 * dialog's buttons. OnUserChanged first publishes the session's user and profile through Global,
 * because the later steps read Global::CurrentUserData(). The path then runs through the upgrade
 * bonus or update prompt, the consent question, and the tutorial or main menu. Without a
 * DialogScreenManager the steps answer themselves, so the chain still reaches its end. A new
 * branch must likewise show a dialog that continues or call the next step, or the player is left
 * waiting.
 */
#include "backend/Login.h"

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "backend/BuildSettings.h"
#include "backend/CrashReporting.h"
#include "backend/Global.h"
#include "backend/NotificationService.h"
#include "backend/Session.h"
#include "base/AppEvent.h"
#include "platform/AnalyticsService.h"
#include "platform/Clock.h"
#include "platform/DeepLinks.h"
#include "platform/Device.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/Random.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/PopupManager.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

constexpr int32_t THIS_VERSION = Device::APP_VERSION;
// Compared with `>`, so 604799 elapsed seconds are not enough and 604800, exactly seven days, are.
constexpr int64_t WEEK_SECONDS = 604799;
// The update prompt comes at most once every three days.
constexpr int64_t UPGRADE_POPUP_INTERVAL = 259200;
constexpr const char* UPGRADE_DIALOG_IMAGE = "dialog_chip_20";

// A dialog whose accept and close buttons do the same; `data` as ShowDialog takes it.
void ShowDialog(DialogScreenType type, const std::function<void()>& action, std::any data = {}) {
    DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
    // The action runs at once, inside the caller, so the chain goes on instead of waiting for a
    // button that cannot be pressed.
    if (!dialogs) {
        Log::Tagged(LogLevel::Warning, Login::LOG_TAG,
                    std::string("No dialogs here: ") + ToString(type) + " answered with accept");
        if (action) action();
        return;
    }
    dialogs->ShowDialog(type, action, {}, {}, std::move(data), {}, action);
}

std::string NotifText(const std::string& key) {
    return Localization::Get("notif", key);
}

// Turns a delay in seconds into the absolute UTC time ScheduleMessageAt expects. The delay must
// not be negative, since that method throws for a time before now.
void Schedule(const std::string& id, const std::string& body, int64_t delay) {
    NotificationService::Instance().ScheduleMessageAt(id, body,
                                                      DateUtil::GetUTCTimeStampInSeconds() + delay);
}

// A simulated opponent's challenge announced by a notification; false when none can
// be made (the plain reminder goes out instead).
bool TryBotChallenge(const std::string& notifName, int delay) {
    // Calling an empty std::function throws, so an unset hook is caught here and reported as "no
    // challenge".
    if (!Login::StartBotChallenge) {
        Log::Tagged(LogLevel::Error, Login::LOG_TAG,
                    "No way to start a bot challenge: the game world did not set one");
        return false;
    }
    return Login::StartBotChallenge(notifName, delay);
}

void ContinueAfterBonus() {
    Login::ConditionallyShowConsentDialog();
}

}  // namespace

void Login::LoginPlayer(std::shared_ptr<void>) {
    Session::TryAutoLogin([](bool success) {
        if (success) return;  // the post-login step has run
        Session::LoginWithDevice(UserData::GenerateRandomName(), false, nullptr);
    });
}

void Login::OnUserChanged() {
    // Both casts give null when the session holds nothing or an object of another type, and Global
    // receives that null.
    auto profile = std::dynamic_pointer_cast<UserData>(Session::CurrentUserData);
    Global::SetAppUser(std::dynamic_pointer_cast<AppUser>(Session::CurrentUser));
    Global::SetUserData(profile);
    // Without a user id, the crash reports and the analytics get an empty string.
    const std::string userId = Session::CurrentUserId().value_or("");
    CrashReporting::SetUserId(userId);
    if (AnalyticsService* analytics = AnalyticsService::TryInstance()) analytics->SetUserId(userId);

    ConditionallyScheduleInstallNotifs();
    UserData& userData = Global::CurrentUserData();
    userData.ConditionallyAddFirstTimeItems();
    // Subscribed after the first-time items are added, so adding them does not run this listener;
    // the direct call below sends the totals including them.
    _inventoryChanged = userData.InventoryChanged.Subscribe([] { UpdateUserProperties(); });
    UpdateUserProperties();
    DeepLinks::SetHandler([](const std::string& link) { Global::DeepLinkCallback(link); });

    // The bonus dialog takes over the chain, so the update prompt below is not considered in the
    // same sign-in.
    if (userData.ConditionallyAwardUpgradeBonus()) {
        ShowDialog(
            DialogScreenType::UpgradeBonusConfirmation,
            [] {
                AppEvent::Instance().AppUpdatedDialogPopped();
                ContinueAfterBonus();
            },
            std::string(UPGRADE_DIALOG_IMAGE));
        return;
    }
    // Strictly greater: an installed build 50 queues the prompt when Global reports 51, but not
    // when it reports 50.
    if (Global::GetAppVersion() > THIS_VERSION) {
        PopupManager::Options options;
        options.Name = PopupManager::UPGRADE_CHIP_BONUS;
        options.Priority = 1;
        options.Once = false;
        options.Delay = UPGRADE_POPUP_INTERVAL;
        // Tells this method whether Flush ran the callback. It is shared, not a plain local, so
        // that it stays valid even if the callback runs after this method has returned.
        auto shown = std::make_shared<bool>(false);
        PopupManager::QueueWithOptions(PopupManager::PopupGroup::LOGIN, options, [shown] {
            *shown = true;
            AppEvent::Instance().UpdateAppDialogPopped();
            DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
            if (!dialogs) return ContinueAfterBonus();
            dialogs->ShowDialog(
                DialogScreenType::UpgradePrompt,
                [] {
                    Global::RedirectToAppStore();
                    ContinueAfterBonus();
                    AppEvent::Instance().UpdateAppDialogAccepted();
                },
                [] { ContinueAfterBonus(); }, {}, std::string(UPGRADE_DIALOG_IMAGE));
        });
        PopupManager::Flush(PopupManager::PopupGroup::LOGIN);
        // If the popup was held back, for example by its three-day interval, the flag is still
        // false and the chain continues below. Continuing in both cases would run the next steps
        // twice.
        if (*shown) return;  // its buttons go on
    }
    ContinueAfterBonus();
}

void Login::UpdateUserProperties() {
    const UserData& profile = Global::CurrentUserData();
    UserProperty& properties = UserProperty::Instance();
    properties.SetChips(profile.GetChips());
    properties.SetCoins(profile.GetCoins());
    properties.SetXp(profile.GetXp());
    // The elite count is taken out of the total so that no power is reported twice: 10 in all with
    // 3 elite gives 7 here and 3 below.
    properties.SetPowers(profile.GetNumPowerups(false) - profile.GetNumPowerups(true));
    properties.SetElitePowers(profile.GetNumPowerups(true));
    properties.SetKeys(profile.GetItemCount("key"));
    if (const Device* device = Device::TryInstance()) properties.SetLanguage(device->Language());
}

// Schedules one of two sets: the install reminders the first time the store lacks the flag, the
// seven daily reminders at later sign-ins. Without a store nothing is scheduled, as the two cases
// cannot be told apart.
void Login::ConditionallyScheduleInstallNotifs() {
    KeyValueStore* store = KeyValueStore::TryInstance();
    if (!store) return;
    UserData& profile = Global::CurrentUserData();
    if (store->GetInt(INSTALL_NOTIFS_KEY, 0) != 1) {
        // Saved before anything is scheduled, so an interruption further down cannot make the
        // install set go out again.
        store->SetInt(INSTALL_NOTIFS_KEY, 1);
        store->Save();
        // Between one and three hours from now. The plain text that replaces a failed challenge
        // waits 18 hours, and the second reminder goes out after 24 hours either way.
        const int delay = Random::Range(3600, 10800);
        if (!TryBotChallenge("social_bot_install", delay)) {
            Schedule("install_local_notif_1", NotifText("install_local_notif_1"), 64800);
        }
        Schedule("install_local_notif_2", NotifText("install_local_notif_2"), 86400);
        return;
    }
    const std::vector<std::string> bodies = {NotifText("continuing_local_notif_1"),
                                             NotifText("continuing_local_notif_2"),
                                             NotifText("continuing_local_notif_3")};
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    bool challengeAllowed = false;
    if (now - profile.GetTimeStamp("last_social_bot_add_time") > WEEK_SECONDS) {
        profile.ResetTimeStamp("last_social_bot_add_time");
        challengeAllowed = true;
    }
    // Picks the one day whose reminder may become a challenge; it has an effect only when the
    // weekly limit allows one.
    const int challengeDay = Random::Range(0, 7);
    for (int i = 0; i < 7; ++i) {
        // Each window opens 22 hours after sign-in plus a day per step and is four hours wide: i =
        // 0 covers 79200 to 93600 seconds, i = 1 covers 165600 to 180000.
        const int from = 79200 + 86400 * i;
        const int delay = Random::Range(from, from + 14400);
        // The attempt comes last in the condition, so it is made on the chosen day only. If it
        // fails, that day gets the generic reminder and no day is left empty.
        if (i == challengeDay && challengeAllowed &&
            TryBotChallenge("social_bot_start_reminder_1", delay)) {
            continue;
        }
        Schedule("generic_login_notif_" + std::to_string(i), Global::GetRandomElement(bodies),
                 delay);
    }
}

void Login::ConditionallyShowConsentDialog() {
    if (Global::CurrentUserData().HasSeenFlag("device_id_consent")) {
        ConditionallyShowTutorial();
        return;
    }
    DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
    if (!dialogs) {
        Log::Tagged(LogLevel::Warning, LOG_TAG,
                    "No dialogs here: AnalyticsConsent answered with accept");
        OnConsentsToDeviceId();
        return;
    }
    // Accept and close both record the flag and go on. The second callback only opens the privacy
    // page and does not advance the chain.
    dialogs->ShowDialog(
        DialogScreenType::AnalyticsConsent, [] { OnConsentsToDeviceId(); },
        [] {
            if (Device* device = Device::TryInstance())
                device->OpenUrl(BuildSettings::PARTNER_PRIVACY_PAGE_URL);
        },
        {}, {}, {}, [] { OnConsentsToDeviceId(); });
}

void Login::OnConsentsToDeviceId() {
    // Saved at once: a player whose game is killed before the next save is not asked again.
    UserData& profile = Global::CurrentUserData();
    profile.SetSeenFlag("device_id_consent");
    profile.MarkDirty();
    profile.Save();
    ConditionallyShowTutorial();
}

void Login::ConditionallyShowTutorial() {
    if (Global::CurrentUserData().HasSeenFlag("finishedFTUI")) {
        ScreenManager* screens = ScreenManager::TryInstance();
        // A missing screen manager and a refused screen are treated alike: the fallback hook runs
        // if one is set.
        if (!screens || !screens->ShowScreen(KestrixScreenType::MainMenu,
                                             TransitionSlideDirection::FromRight)) {
            if (MainMenuUnavailable) MainMenuUnavailable();
        }
        return;
    }
    ShowDialog(DialogScreenType::TutorialWelcome, [] { TutorialCallback(); });
}

void Login::TutorialCallback() {
    AppEvent::Instance().TutorialBegin();
    // The tutorial round is created before the switch to the game screen. Either step is skipped
    // if its manager does not exist.
    if (GameController* controller = GameController::TryInstance()) controller->NewTutorialGame();
    if (ScreenManager* screens = ScreenManager::TryInstance())
        screens->ShowScreen(KestrixScreenType::Game, TransitionSlideDirection::FromRight);
}

// StartBotChallenge is not touched, because the game world that fills it also empties it.
void Login::Reset() {
    _inventoryChanged.Reset();
    MainMenuUnavailable = nullptr;
}

namespace {
// Above Global and Session: its listener is on the profile they hand over.
const ProcessState::Registration registration{"Login", ProcessState::RANK_BACKEND + 1,
                                              &Login::Reset};
}  // namespace

}  // namespace Kestrix
