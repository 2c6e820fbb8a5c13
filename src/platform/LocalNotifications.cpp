/*
 * Keeps a list of notifications in the order they were scheduled and writes the whole list to its
 * file after each change to it. Deliver splits off the due ones, saves the rest and only then
 * hands them to the presenter. Load runs once, from the constructor, and takes the file completely
 * or starts with an empty list. Channels live in memory only, so they have to be registered again
 * in every run.
 */
#include "platform/LocalNotifications.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/RemoteConfig.h"

namespace Kestrix {

bool NotificationPresenter::Present(const std::string& title, const std::string& body) {
    Log::Tagged(LogLevel::Info, LocalNotifications::LOG_TAG,
                "Notification: " + (title.empty() ? std::string() : title + ": ") + body);
    return true;
}

LocalNotifications::LocalNotifications(std::filesystem::path dataDirectory,
                                       std::unique_ptr<NotificationPresenter> presenter,
                                       FileSystem& files)
    : _files(&files),
      _presenter(presenter ? std::move(presenter) : std::make_unique<NotificationPresenter>()) {
    // Without a folder `_file` stays empty, which is also what turns Persist into a no-op.
    if (!dataDirectory.empty()) {
        _file = dataDirectory / FILE_NAME;
        Load();
    }
}

void LocalNotifications::RegisterChannel(Channel channel) {
    auto same = [&](const Channel& c) { return c.id == channel.id; };
    // A channel with a known id is replaced and moves to the end. The comparison reads
    // `channel.id`, so the move into the list has to come after it.
    std::erase_if(_channels, same);
    _channels.push_back(std::move(channel));
}

void LocalNotifications::Schedule(Scheduled notification) {
    // The cut counts bytes and can split a UTF-8 character; Persist replaces such a remainder when
    // it dumps the text.
    if (notification.body.size() > MAX_TEXT_BYTES) notification.body.resize(MAX_TEXT_BYTES);
    if (notification.title.size() > MAX_TEXT_BYTES) notification.title.resize(MAX_TEXT_BYTES);
    _pending.push_back(std::move(notification));
    // Drops the entry scheduled longest ago, whatever its fire time.
    if (_pending.size() > MAX_SCHEDULED) _pending.erase(_pending.begin());
    Persist();
}

void LocalNotifications::CancelAll() {
    _pending.clear();
    Persist();
}

int LocalNotifications::Deliver(int64_t now) {
    std::vector<Scheduled> due;
    auto isDue = [now](const Scheduled& n) { return n.fireTime <= now; };
    std::copy_if(_pending.begin(), _pending.end(), std::back_inserter(due), isDue);
    // Leaves before Persist, so a call with nothing due does not touch the file.
    if (due.empty()) return 0;
    std::erase_if(_pending, isDue);
    // Saved before anything is shown: a stop during presenting cannot bring the same notifications
    // back at the next start. One that the presenter fails to show is not tried again.
    Persist();
    // Shown by fire time, equal times in scheduling order: at now = 100, entries for 100, 40 and
    // 150 give 40, then 100, and 150 stays pending.
    std::stable_sort(due.begin(), due.end(), [](const Scheduled& a, const Scheduled& b) {
        return a.fireTime < b.fireTime;
    });
    int shown = 0;
    for (const auto& n : due) {
        if (_presenter->Present(n.title, n.body)) ++shown;
    }
    return shown;
}

void LocalNotifications::Load() {
    bool missing = false;
    std::string damaged;
    auto json =
        ReadJsonObjectFile(_file, MAX_SCHEDULED * 4 * MAX_TEXT_BYTES, missing, damaged, *_files);
    if (missing) return;
    auto refuse = [&](const std::string& why) {
        const auto aside = MoveAside(*_files, _file);
        Log::Tagged(LogLevel::Error, LOG_TAG,
                    "Damaged notification file " + _file.string() + " (" + why +
                        "); starting with none scheduled" +
                        (aside.empty() ? "" : ", the file kept as " + aside.string()));
        _pending.clear();
    };
    if (!damaged.empty()) return refuse(damaged);
    // An absent key yields null here, which the array check below refuses.
    const auto& list = json["scheduled"];
    if (!list.is_array()) return refuse("no \"scheduled\" list");
    for (const auto& entry : list) {
        // The object test comes first because value() throws on other types. An absent key becomes
        // null and fails its type check.
        if (!entry.is_object() || !entry.value("body", nlohmann::json()).is_string() ||
            !entry.value("fire_time", nlohmann::json()).is_number_integer()) {
            return refuse("an entry without a body or a fire time");
        }
        Scheduled n;
        n.body = entry["body"].get<std::string>();
        n.fireTime = entry["fire_time"].get<int64_t>();
        if (entry.contains("title") && entry["title"].is_string())
            n.title = entry["title"].get<std::string>();
        if (entry.contains("channel") && entry["channel"].is_string())
            n.channel = entry["channel"].get<std::string>();
        if (_pending.size() < MAX_SCHEDULED) _pending.push_back(std::move(n));
    }
}

void LocalNotifications::Persist() {
    if (_file.empty()) return;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& n : _pending) {
        list.push_back({{"channel", n.channel},
                        {"title", n.title},
                        {"body", n.body},
                        {"fire_time", n.fireTime}});
    }
    std::string error;
    const nlohmann::json file = {{"scheduled", list}};
    if (!WriteFileAtomic(*_files, _file,
                         file.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                         &error)) {
        _saveFailure.Failed(LogLevel::Warning, LOG_TAG,
                            "Could not save " + _file.string() + ": " + error);
        return;
    }
    _saveFailure.Succeeded();
}

}  // namespace Kestrix
