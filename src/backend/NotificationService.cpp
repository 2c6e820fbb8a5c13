/*
 * Passes reminder texts to the platform's notification service while the player's preference
 * allows it. The preference is read once at creation and kept in _enabled, so changes have to go
 * through SetEnabled to take effect here. Where the platform service is absent, calls do nothing.
 */
#include "backend/NotificationService.h"

#include <stdexcept>

#include "platform/Clock.h"
#include "platform/LocalNotifications.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/Preferences.h"

namespace Kestrix {

NotificationService& NotificationService::Instance() {
    if (!_instance) _instance.reset(new NotificationService());
    return *_instance;
}

// References obtained from Instance() are invalid afterwards. The next Instance() call reads the
// preference again and registers the channel anew.
void NotificationService::DestroyInstance() {
    _instance.reset();
}

NotificationService::NotificationService() : _enabled(Preferences::GetPref(ENABLED_KEY)) {
    if (LocalNotifications* notifications = LocalNotifications::TryInstance()) {
        notifications->RegisterChannel(
            {CHANNEL_ID, CHANNEL_NAME, CHANNEL_DESCRIPTION, IMPORTANCE_HIGH});
    }
}

// Affects later ScheduleMessageAt calls only; what is already scheduled is removed by
// CancelPendingMessages.
void NotificationService::SetEnabled(bool enabled) {
    _enabled = enabled;
    Preferences::SetPref(ENABLED_KEY, enabled);
}

void NotificationService::ScheduleMessageAt(const std::string& id, const std::string& body,
                                            int64_t time) {
    // Checked before the time, so a past time does not throw while notifications are off.
    if (!_enabled) {
        Log::Tagged(LogLevel::Info, LOG_TAG,
                    "Notification is turned off: not scheduling a new message.");
        return;
    }
    // With the clock at 1000, 999 throws and 1000 is accepted.
    if (time < DateUtil::GetUTCTimeStampInSeconds())
        throw std::invalid_argument("Can't schedule a notification earlier than now.");
    Log::Tagged(LogLevel::Debug, LOG_TAG, "Scheduled " + id + " at " + std::to_string(time));
    if (LocalNotifications* notifications = LocalNotifications::TryInstance())
        notifications->Schedule({CHANNEL_ID, "", body, time});
}

void NotificationService::CancelPendingMessages() {
    if (LocalNotifications* notifications = LocalNotifications::TryInstance())
        notifications->CancelAll();
}

namespace {
const ProcessState::Registration registration{"NotificationService", ProcessState::RANK_BACKEND,
                                              &NotificationService::DestroyInstance};
}  // namespace

}  // namespace Kestrix
