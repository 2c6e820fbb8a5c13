/*
 * Holds one pending callback per group in a shared map and runs it on a flush. Control passes
 * through two gates: queueing checks a popup's own seen flag and delay and then compares
 * priorities, and flushing checks one suppression window shared by all groups. The named route
 * wraps the caller's callback in a lambda that writes the flag and the time stamp before calling
 * it, so a popup that is displaced or never flushed leaves no trace. Resetting empties the map and
 * the window together.
 */
#include "ui/PopupManager.h"

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Clock.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"

namespace Kestrix {
namespace {

// Replaces the first "{0}" only, so the name "shop" in "{0}_dialog_seen" gives "shop_dialog_seen";
// a pattern without the placeholder comes back unchanged.
std::string Fill(const char* pattern, const std::string& value) {
    std::string text = pattern;
    const auto at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, value);
    return text;
}

// Read anew on each flush, so a changed value applies to the next one. A missing or failing
// look-up gives 0, which turns the suppression off instead of blocking popups.
int64_t SuppressionTime() {
    try {
        return GameDataManager::GetGlobal<int64_t>("popup_manager_suppression_time", 0);
    } catch (const std::exception&) {
        return 0;  // logged by the look-up
    }
}

// When the popup behind `flag` was shown last (0: never), from the local store.
int64_t DelayStamp(const std::string& flag) {
    // Without a store the popup counts as never shown.
    const KeyValueStore* store = KeyValueStore::TryInstance();
    return store ? store->GetInt(flag, 0) : 0;
}

void SetDelayStamp(const std::string& flag, int64_t now) {
    KeyValueStore* store = KeyValueStore::TryInstance();
    if (!store) return;
    store->SetInt(flag, now);
    // Saved at once, so that the limit also holds after a restart.
    store->Save();
}

}  // namespace

bool PopupManager::Queue(const std::string& groupName, int priority,
                         CreateCallback createCallback) {
    Log::Info(std::string(LOG_TAG) + " Adding popup to group " + groupName +
              " with priority: " + std::to_string(priority));
    auto it = _queue.find(groupName);
    // An equal priority loses too: with 5 waiting, another 5 is refused and its callback dropped,
    // while a 6 replaces the whole record.
    if (it != _queue.end() && it->second.Priority >= priority) return false;
    _queue[groupName] = {priority, std::move(createCallback)};
    return true;
}

bool PopupManager::QueueWithOptions(const std::string& groupName, const Options& options,
                                    CreateCallback createCallback) {
    if (options.Name.empty()) {
        Log::Warning(std::string(LOG_TAG) + " No options.name is NULL, most options are useless");
        // Flags are built from the name, so without one only the priority counts: Once, Delay and
        // even explicitly given flags are ignored.
        return Queue(groupName, options.Priority, std::move(createCallback));
    }
    const std::string seenFlag =
        options.SeenFlag.empty() ? Fill(SEEN_FLAG_TEMPLATE, options.Name) : options.SeenFlag;
    const std::string delayFlag =
        options.DelayFlag.empty() ? Fill(DELAY_FLAG_TEMPLATE, options.Name) : options.DelayFlag;
    const std::string skipping =
        std::string(LOG_TAG) + " Skipping popup " + options.Name + " for group " + groupName;
    // Checked before queueing, so a popup that has been seen cannot displace a less important one
    // that may still be shown.
    if (options.Once && Global::CurrentUserData().HasSeenFlag(seenFlag)) {
        Log::Info(skipping + " (reason: seen flag " + seenFlag + " exists)");
        return false;
    }
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    // The last second still counts as waiting: with a stamp of 1000 and a delay of 60 the popup is
    // refused at 1060 and accepted from 1061.
    if (options.Delay > 0 && DelayStamp(delayFlag) + options.Delay >= now) {
        Log::Info(skipping + " (reason: delay flag " + delayFlag +
                  " hasn't expired, delay: " + std::to_string(options.Delay) + ")");
        return false;
    }
    const bool once = options.Once;
    const int64_t delay = options.Delay;
    // Everything is captured by value because the callback runs at a later flush, when the
    // caller's options may be gone. The profile and the time are looked up then, not now.
    return Queue(groupName, options.Priority,
                 [once, delay, seenFlag, delayFlag, callback = std::move(createCallback)] {
                     if (once) {
                         // Stored now: what the popup offers may be declined, with no save.
                         UserData& profile = Global::CurrentUserData();
                         profile.SetSeenFlag(seenFlag);
                         profile.SaveIfChanged();
                     }
                     // Stamped with the time of showing, not of queueing, so time spent waiting in
                     // the queue does not shorten the delay.
                     if (delay > 0) SetDelayStamp(delayFlag, DateUtil::GetUTCTimeStampInSeconds());
                     if (callback) callback();
                 });
}

void PopupManager::Flush(const std::string& groupName) {
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    const int64_t suppression = SuppressionTime();
    // A zero stamp means that nothing has been shown yet, so the first popup passes at once. With
    // a last popup at 1000 and a suppression of 60, a flush at 1059 is skipped and one at 1060
    // goes through. A skipped popup stays queued for a later flush.
    if (_lastPopup > 0 && now < _lastPopup + suppression) {
        Log::Info(std::string(LOG_TAG) + " Skipping flush for group: " + groupName +
                  ", popup delay hasn't expired yet (now: " + std::to_string(now) +
                  ", expire: " + std::to_string(_lastPopup + suppression) + ")");
        return;
    }
    auto it = _queue.find(groupName);
    if (it == _queue.end()) {
        Log::Info(std::string(LOG_TAG) + " No popups to display for popup group: " + groupName);
        return;
    }
    // Set only once a popup was found, so flushing an empty group does not start the window. It is
    // set before the callback runs, so a flush made from inside the callback already falls under
    // the suppression.
    _lastPopup = now;
    Log::Info(std::string(LOG_TAG) + " Displaying popup group: " + groupName);
    // Taken off the queue first: the popup may queue the next one.
    CreateCallback callback = std::move(it->second.Callback);
    // Erasing invalidates the iterator, so the callback must have been moved out by now.
    _queue.erase(it);
    if (callback) callback();
}

bool PopupManager::HasQueued(const std::string& groupName) {
    return _queue.contains(groupName);
}

int PopupManager::QueuedPriority(const std::string& groupName) {
    auto it = _queue.find(groupName);
    return it == _queue.end() ? -1 : it->second.Priority;
}

// Waiting callbacks are dropped without being run, and the next flush is not held back by an
// earlier popup.
void PopupManager::Reset() {
    _queue.clear();
    _lastPopup = 0;
}

namespace {
const ProcessState::Registration registration{"PopupManager", ProcessState::RANK_UI,
                                              &PopupManager::Reset};
}  // namespace

}  // namespace Kestrix
