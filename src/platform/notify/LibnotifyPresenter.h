#pragma once
// LibnotifyPresenter: local notifications shown as desktop notifications through
// libnotify (the freedesktop notification service on the session bus). Without a
// notification service (no desktop session) it reports failure and logs that once;
// the game goes on, and later notifications of the run go to the log without asking
// the bus again (a call waits on the main thread for the bus's reply, at most its
// time-out of about 25 s, so that wait happens at most once a run).
#include <string>

#include "platform/LocalNotifications.h"

namespace Kestrix {

class LibnotifyPresenter final : public NotificationPresenter {
  public:
    static constexpr const char* LOG_TAG = "LibnotifyPresenter";

    explicit LibnotifyPresenter(std::string appName);
    ~LibnotifyPresenter() override;
    LibnotifyPresenter(const LibnotifyPresenter&) = delete;
    LibnotifyPresenter& operator=(const LibnotifyPresenter&) = delete;

    bool Present(const std::string& title, const std::string& body) override;

  private:
    std::string _appName;
    bool _initialized = false;
    bool _unavailable = false;  // failed once: the log only from then on
};

}  // namespace Kestrix
