/*
 * Merges JSON object files and then text overrides into one flat object, which replaces the
 * previous active values in a single move. Lookups try that object first and the defaults second.
 * The typed getters add a check of the value's kind and end in false, 0 or an empty string when
 * neither layer holds a fitting value. Before the first fetch the active object is empty, so
 * lookups see the defaults alone.
 */
#include "platform/RemoteConfig.h"

#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace Kestrix {

nlohmann::json ReadJsonObjectFile(const std::filesystem::path& path, size_t maxBytes, bool& missing,
                                  std::string& damaged, FileSystem& files) {
    using Status = FileSystem::ReadResult::Status;
    missing = false;
    damaged.clear();
    const FileSystem::ReadResult read = files.ReadFile(path, maxBytes);
    if (read.status == Status::Missing) {
        missing = true;
        return nlohmann::json::value_t::discarded;
    }
    if (read.status == Status::TooLarge) {
        damaged = "larger than " + std::to_string(maxBytes) + " bytes";
        return nlohmann::json::value_t::discarded;
    }
    if (read.status != Status::Read) {
        damaged = "cannot be read";
        return nlohmann::json::value_t::discarded;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // check turns into a reason.
    auto json = nlohmann::json::parse(read.contents, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        damaged = "not a JSON object";
        return nlohmann::json::value_t::discarded;
    }
    return json;
}

void RemoteConfig::SetDefaults(const nlohmann::json& defaults) {
    if (defaults.is_object()) _defaults = defaults;
}

void RemoteConfig::FetchAndActivate() {
    nlohmann::json active = nlohmann::json::object();
    for (const auto& source : _sources) {
        bool missing = false;
        std::string damaged;
        auto json = ReadJsonObjectFile(source, MAX_FILE_BYTES, missing, damaged);
        if (missing) continue;
        if (!damaged.empty()) {
            Log::Tagged(LogLevel::Error, LOG_TAG,
                        "Ignoring the configuration file " + source.string() + ": " + damaged +
                            "; its values stay at their defaults");
            continue;
        }
        // Only top-level keys are merged: a nested object from a later source replaces the earlier
        // one whole.
        for (auto& [key, value] : json.items()) active[key] = value;
    }
    for (const auto& [key, text] : _overrides) {
        // "true", "false" and numbers keep their kind; anything else is text.
        auto json = nlohmann::json::parse(text, nullptr, false);
        // 12 becomes a number; abc does not parse and [1] is structured, so both are stored as
        // text.
        active[key] = json.is_discarded() || json.is_structured() ? nlohmann::json(text) : json;
    }
    _active = std::move(active);
}

// The reference points into the stored values, so don't hold it across FetchAndActivate() or
// SetDefaults().
const nlohmann::json& RemoteConfig::Get(const std::string& key) const {
    static const nlohmann::json NONE;
    if (auto it = _active.find(key); it != _active.end()) return *it;
    if (auto it = _defaults.find(key); it != _defaults.end()) return *it;
    return NONE;
}

namespace {
// Falls back by kind, not just by presence: with a default of 5 and an active value of 2.5,
// GetInt64() returns 5.
const nlohmann::json& Pick(const nlohmann::json& value, const nlohmann::json& defaults,
                           const std::string& key, bool (nlohmann::json::*is)() const noexcept) {
    static const nlohmann::json NONE;
    if ((value.*is)()) return value;
    if (auto it = defaults.find(key); it != defaults.end() && ((*it).*is)()) return *it;
    return NONE;
}
}  // namespace

bool RemoteConfig::GetBool(const std::string& key) const {
    const auto& v = Pick(Get(key), _defaults, key, &nlohmann::json::is_boolean);
    return v.is_boolean() && v.get<bool>();
}

int64_t RemoteConfig::GetInt64(const std::string& key) const {
    const auto& v = Pick(Get(key), _defaults, key, &nlohmann::json::is_number_integer);
    return v.is_number_integer() ? v.get<int64_t>() : 0;
}

std::string RemoteConfig::GetString(const std::string& key) const {
    const auto& v = Pick(Get(key), _defaults, key, &nlohmann::json::is_string);
    return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace Kestrix
