#pragma once
// PopupManager: deferred dialog openings ("popups") collected into named groups.
// Each group keeps only its most important popup (a higher priority displaces a
// lower one; on equal priority the first stays). A flush releases at most one
// popup of a group, and no flush releases anything within the server's
// suppression time of the last popup shown. Options make a popup once-only (a seen
// flag in the profile) or rate-limited (a time stamp in the local key-value store);
// both are recorded only when the popup is actually shown.
//
// Queued popups live in memory until flushed or displaced; they do not survive a
// restart. Class-level state; Reset() clears it (test worlds and the window's game).
// Thread safety: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Kestrix {

class PopupManager {
  public:
    static constexpr const char* LOG_TAG = "[PopupManager]";
    static constexpr int64_t DAY_IN_SECONDS = 86400;
    static constexpr const char* SEEN_FLAG_TEMPLATE = "{0}_dialog_seen";
    static constexpr const char* DELAY_FLAG_TEMPLATE = "{0}_dialog";

    struct PopupGroup {
        static constexpr const char* MAIN_MENU = "main_menu";
        static constexpr const char* LOGIN = "login";
    };
    // Popup names.
    static constexpr const char* FREE_ELITE_POWER_WITH_2_BINGOS = "free_elite_power_with_2_bingos";
    static constexpr const char* RATE_APP_WITH_2_BINGOS = "rate_app_with_2_bingos";
    static constexpr const char* POST_BLACKOUT_MESSAGING = "post_blackout_messaging";
    static constexpr const char* FREE_SPIN_WITH_RATING = "free_spin_with_rating";
    static constexpr const char* GOOGLE_PLUS_ONE_DIALOG = "google_plus_one_dialog";
    static constexpr const char* NO_CHIPS_SMS_MESSAGE = "no_chips_sms_message";
    static constexpr const char* UPGRADE_CHIP_BONUS = "upgrade_chip_bonus";

    using CreateCallback = std::function<void()>;

    struct Options {
        std::string Name;
        int Priority = 0;
        bool Once = false;
        int64_t Delay = 0;      // seconds between two showings; 0: no limit
        std::string SeenFlag;   // empty: "{Name}_dialog_seen"
        std::string DelayFlag;  // empty: "{Name}_dialog"
    };

    // Whether the popup was queued (false: the group holds one at least as important).
    static bool Queue(const std::string& groupName, int priority, CreateCallback createCallback);
    static bool QueueWithOptions(const std::string& groupName, const Options& options,
                                 CreateCallback createCallback);
    // Shows the group's popup, if any and if the suppression time allows.
    static void Flush(const std::string& groupName);

    // Inspection for the tests and the debug options.
    static bool HasQueued(const std::string& groupName);
    static int QueuedPriority(const std::string& groupName);
    static int64_t LastPopup() { return _lastPopup; }
    static void Reset();

  private:
    struct Record {
        int Priority = 0;
        CreateCallback Callback;
    };
    static inline std::map<std::string, Record> _queue;
    static inline int64_t _lastPopup = 0;  // UTC seconds of the last popup shown
};

}  // namespace Kestrix
