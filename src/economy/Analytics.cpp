#include "economy/Analytics.h"

#include "platform/Log.h"

namespace Kestrix {

bool Analytics::Send(const std::string& event, const Parameters& /*parameters*/) {
    Log::Once(LogLevel::Warning, "analytics-unavailable",
              "[Analytics] No analytics service is available; event " + event + " not sent");
    return false;
}

bool Analytics::RoundCompleted(const Parameters& parameters) {
    return Send("RoundCompleted", parameters);
}

bool Analytics::SelectContent(const std::string& contentType, const std::string& itemId) {
    return Send("SelectContent", {{"contentType", contentType}, {"itemId", itemId}});
}

bool Analytics::UseTimeExtender(int numTimeExtenderUsed) {
    return Send("UseTimeExtender", {{"numTimeExtenderUsed", int64_t{numTimeExtenderUsed}}});
}

bool Analytics::LevelUp(int level, int coins, int chips, int powerups) {
    return Send("LevelUp", {{"level", int64_t{level}},
                            {"coins", int64_t{coins}},
                            {"chips", int64_t{chips}},
                            {"powerups", int64_t{powerups}}});
}

bool Analytics::AchievementUnlocked(const std::string& id) {
    return Send("AchievementUnlocked", {{"id", id}});
}

bool Analytics::CollectionUnlocked(const std::string& key) {
    return Send("CollectionUnlocked", {{"key", key}});
}

}  // namespace Kestrix
