#pragma once
// AnalyticsService: the platform's analytics and crash-reporting sink. Every event,
// user property and crash report becomes one record, appended at once to a JSON-lines
// file of the data directory (analytics.jsonl, crash_reports.jsonl); the uploader
// sends those files to the backend in batches. It never fails towards the caller and
// never blocks on the network.
//
// Records:
//   {"kind":"event","name":N,"params":{...},"time":T,"user_id":U}
//   {"kind":"user_property","name":N,"value":"...","time":T,"user_id":U}
//   {"kind":"crash","fatal":false,"message":M,"time":T,"user_id":U}
//
// Without a data directory (tests) records are kept in memory only, the last
// MAX_MEMORY_RECORDS of them.
//
// One instance (Instance); main thread only.
#include <deque>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/JsonLinesLog.h"
#include "platform/Singleton.h"

namespace Kestrix {

class AnalyticsService : public ProcessWide<AnalyticsService> {
  public:
    static constexpr const char* LOG_TAG = "AnalyticsService";
    static constexpr const char* EVENTS_FILE = "analytics.jsonl";
    static constexpr const char* CRASH_FILE = "crash_reports.jsonl";
    static constexpr size_t MAX_MEMORY_RECORDS = 1000;

    // `files` must outlive the service.
    explicit AnalyticsService(std::filesystem::path dataDirectory = {},
                              FileSystem& files = FileSystem::Posix());

    // `params`: a JSON object of texts and numbers.
    void LogEvent(const std::string& name, nlohmann::json params);
    void SetUserProperty(const std::string& name, const std::string& value);
    void ReportCrash(const std::string& message, bool fatal);
    void SetUserId(std::string userId) { _userId = std::move(userId); }
    const std::string& UserId() const { return _userId; }

    // Every record written in this run (in memory, bounded), oldest first.
    const std::deque<nlohmann::json>& Recorded() const { return _recorded; }
    // The files, when there is a data directory.
    JsonLinesLog* Events() { return _events.get(); }
    JsonLinesLog* Crashes() { return _crashes.get(); }

  private:
    void Write(JsonLinesLog* file, nlohmann::json record);

    std::string _userId;
    std::unique_ptr<JsonLinesLog> _events, _crashes;
    std::deque<nlohmann::json> _recorded;
};

}  // namespace Kestrix
