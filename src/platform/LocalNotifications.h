#pragma once
// LocalNotifications: the platform's local-notification service — channels,
// notifications scheduled for a UTC time, cancel all — kept in a file of the data
// directory ("notifications.json") so that they survive the game being closed.
//
// Deliver(now) shows every notification that is due through the presenter (a desktop
// notification, see platform/notify) and forgets it. The app calls it every second
// while it runs, and once at start, which shows the ones that fell due while the game
// was closed. A damaged file is moved aside with one log line; the game starts with
// none scheduled. A file that cannot be saved keeps its last saved contents and is
// reported once, not on every change or delivery after it.
//
// One instance (Instance); main thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Singleton.h"

namespace Kestrix {

// Shows one notification to the player. The default one only logs it.
class NotificationPresenter {
  public:
    virtual ~NotificationPresenter() = default;
    // False when it could not be shown.
    virtual bool Present(const std::string& title, const std::string& body);
};

class LocalNotifications : public ProcessWide<LocalNotifications> {
  public:
    static constexpr const char* LOG_TAG = "LocalNotifications";
    static constexpr const char* FILE_NAME = "notifications.json";
    // More than any run schedules; older ones are dropped first beyond it.
    static constexpr size_t MAX_SCHEDULED = 256;
    static constexpr size_t MAX_TEXT_BYTES = 1024;

    struct Channel {
        std::string id, name, description;
        int importance = 0;
    };
    struct Scheduled {
        std::string channel;
        std::string title;
        std::string body;
        int64_t fireTime = 0;  // UTC seconds
    };

    // `dataDirectory` empty: kept in memory only. `files` must outlive this object.
    explicit LocalNotifications(std::filesystem::path dataDirectory = {},
                                std::unique_ptr<NotificationPresenter> presenter = nullptr,
                                FileSystem& files = FileSystem::Posix());

    void RegisterChannel(Channel channel);
    const std::vector<Channel>& Channels() const { return _channels; }
    void Schedule(Scheduled notification);
    void CancelAll();
    // Shows and forgets every notification due at `now`; returns how many were shown.
    int Deliver(int64_t now);

    const std::vector<Scheduled>& Pending() const { return _pending; }

  private:
    void Load();
    void Persist();

    std::filesystem::path _file;
    FileSystem* _files;
    WriteFailureReport _saveFailure;
    std::unique_ptr<NotificationPresenter> _presenter;
    std::vector<Channel> _channels;
    std::vector<Scheduled> _pending;
};

}  // namespace Kestrix
