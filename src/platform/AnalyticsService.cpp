#include "platform/AnalyticsService.h"

#include "platform/Clock.h"

namespace Kestrix {

AnalyticsService::AnalyticsService(std::filesystem::path dataDirectory, FileSystem& files) {
    if (dataDirectory.empty()) return;
    _events = std::make_unique<JsonLinesLog>(dataDirectory / EVENTS_FILE, files);
    _crashes = std::make_unique<JsonLinesLog>(dataDirectory / CRASH_FILE, files);
}

void AnalyticsService::LogEvent(const std::string& name, nlohmann::json params) {
    // Anything but an object, null included, is replaced by {}, so "params" has the same shape in
    // every event.
    if (!params.is_object()) params = nlohmann::json::object();
    Write(_events.get(), {{"kind", "event"}, {"name", name}, {"params", std::move(params)}});
}

void AnalyticsService::SetUserProperty(const std::string& name, const std::string& value) {
    Write(_events.get(), {{"kind", "user_property"}, {"name", name}, {"value", value}});
}

void AnalyticsService::ReportCrash(const std::string& message, bool fatal) {
    Write(_crashes.get(), {{"kind", "crash"}, {"fatal", fatal}, {"message", message}});
}

// The user id is the one set at this moment; earlier records keep theirs.
void AnalyticsService::Write(JsonLinesLog* file, nlohmann::json record) {
    record["time"] = Clock::Current().NowUtcSeconds();
    record["user_id"] = _userId;
    if (file) file->Append(record);
    // The move empties the record, so the file append has to come first. The 1001st record pushes
    // out the oldest.
    _recorded.push_back(std::move(record));
    if (_recorded.size() > MAX_MEMORY_RECORDS) _recorded.pop_front();
}

}  // namespace Kestrix
