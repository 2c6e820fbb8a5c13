#pragma once
// NotificationService: the game's local reminder notifications, on the platform's
// local-notification service (which keeps them across runs and shows them as desktop
// notifications when due).
//
// `Enabled` is the player's preference "NotifsEnabled" (1 = on, 0 = off; absent: its
// default, on), the one the settings' switch shows: a fresh install gets its reminders
// until the player turns them off. One notification channel, "Kestrix Channel", is
// registered at creation.
//
// One instance, created on first use (Instance); main thread only.
#include <cstdint>
#include <memory>
#include <string>

namespace Kestrix {

class NotificationService {
  public:
    static constexpr const char* LOG_TAG = "NotificationService";
    static constexpr const char* ENABLED_KEY = "NotifsEnabled";
    static constexpr const char* CHANNEL_ID = "Kestrix Channel";
    static constexpr const char* CHANNEL_NAME = "Kestrix Channel";
    static constexpr const char* CHANNEL_DESCRIPTION = "Kestrix Local Notification";
    static constexpr int IMPORTANCE_HIGH = 4;

    static NotificationService& Instance();
    static void DestroyInstance();

    bool Enabled() const { return _enabled; }
    // Writes 1 or 0 under "NotifsEnabled" and saves the store at once.
    void SetEnabled(bool enabled);

    // Posts a notification with `body` as its text that fires at `time` (UTC seconds).
    // Off: one info line, nothing scheduled. A time before now throws
    // std::invalid_argument. `id` names it for the game only.
    void ScheduleMessageAt(const std::string& id, const std::string& body, int64_t time);
    // Cancels every scheduled notification.
    void CancelPendingMessages();
    // Badge numbers do nothing on this platform.
    void SetBadgeNumber(int) {}

  private:
    NotificationService();
    bool _enabled = false;
    static inline std::unique_ptr<NotificationService> _instance;
};

}  // namespace Kestrix
