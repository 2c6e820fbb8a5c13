#include "platform/notify/LibnotifyPresenter.h"

#include <libnotify/notify.h>

#include <cstdlib>

#include "platform/Log.h"

namespace Kestrix {

LibnotifyPresenter::LibnotifyPresenter(std::string appName) : _appName(std::move(appName)) {}

LibnotifyPresenter::~LibnotifyPresenter() {
    if (_initialized) notify_uninit();
}

bool LibnotifyPresenter::Present(const std::string& title, const std::string& body) {
    auto fail = [&](const std::string& why) {
        if (!_unavailable) {
            _unavailable = true;
            Log::Tagged(LogLevel::Warning, LOG_TAG,
                        "Desktop notifications are not available (" + why +
                            "); notifications go to the log for the rest of this run");
        }
        NotificationPresenter::Present(title, body);
        return false;
    };
    // A session bus that failed once is not asked again: each call may wait for the
    // bus's reply time-out on the main thread.
    if (_unavailable) return fail("");
    if (!_initialized) {
        // Without a session bus libnotify would try to start one: don't.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return fail("no session bus");
        if (!notify_init(_appName.c_str())) return fail("notify_init failed");
        _initialized = true;
    }
    // The game's notifications have no title of their own: the game's name stands there.
    const std::string summary = title.empty() ? _appName : title;
    NotifyNotification* notification =
        notify_notification_new(summary.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    const bool shown = notify_notification_show(notification, &error);
    std::string why = error && error->message ? error->message : "not shown";
    if (error) g_error_free(error);
    g_object_unref(G_OBJECT(notification));
    if (!shown) return fail(why);
    return true;
}

}  // namespace Kestrix
