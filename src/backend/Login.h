#pragma once
// Login: what follows a successful login — the profile handed to the game, the
// reminder notifications, the first-time items, the upgrade bonus, the consent
// dialog and then the tutorial or the main menu.
//
// Class-level state (registered with ProcessState; Reset() empties it), main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Event.h"

namespace Kestrix {

class Login {
  public:
    static constexpr const char* LOG_TAG = "Login";
    static constexpr const char* INSTALL_NOTIFS_KEY = "post_install_local_notifs";

    // The login entry of the start-up sequence (its argument is ignored): automatic
    // login by the stored ids, else registration of the device identity.
    static void LoginPlayer(std::shared_ptr<void> obj = nullptr);
    // The post-login sequence.
    static void OnUserChanged();

    static void ConditionallyScheduleInstallNotifs();
    static void ConditionallyShowConsentDialog();
    static void ConditionallyShowTutorial();
    static void TutorialCallback();
    static void OnConsentsToDeviceId();

    // Runs instead of the main menu while the game has no main-menu screen.
    static inline std::function<void()> MainMenuUnavailable;
    // Schedules a simulated opponent's challenge announced by notification `notifName`
    // in `delay` seconds; false when none can be made. The game world fills it with the
    // social bots' challenge and empties it when it goes.
    static inline std::function<bool(const std::string& notifName, int64_t delay)>
        StartBotChallenge;

    static void Reset();

  private:
    static void UpdateUserProperties();

    // The signed-in profile's inventory kept in the user properties; replaced at each
    // sign-in.
    static inline Subscription _inventoryChanged;
};

}  // namespace Kestrix
