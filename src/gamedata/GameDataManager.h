#pragma once
// GameDataManager: the game's data, reachable before anything else exists.
//
// Globals: every tunable number of the game, by name, read through typed reads.
// Session values: memory-only values that live while the app runs.
// Static data: the data sets of the static data object (`_data`), parsed by GetData.
//
// All state is class-level (static); Reset() empties it for a fresh test world.
// Main thread only.
//
// Failed reads: a typed read of a missing or malformed global logs the error lines
// and then throws GlobalReadError, so the operation that needed the value stops
// there; the engine's dispatch points (frame ticks, taps, delayed calls) contain it.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "gamedata/GameDataLoadedFlag.h"

namespace Kestrix {

using Json = nlohmann::ordered_json;

class GlobalReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class GameDataManager {
  public:
    static constexpr const char* LOG_TAG = "GameDataManager";

    // Globals -------------------------------------------------------------------
    // The raw "value" of a global, or nullptr after logging why not.
    static const Json* GetGlobal(const std::string& key);
    // The value converted to T (bool, int32_t, int64_t, float); throws GlobalReadError
    // after logging when the key is missing, the entry malformed or the value does
    // not convert.
    template <class T>
    static T GetGlobal(const std::string& key);
    // As above, but an absent key logs "Global <key> not found, assigning <default>"
    // and yields the default. A malformed entry still fails.
    template <class T>
    static T GetGlobal(const std::string& key, T defaultValue);
    template <class T>
    static bool HasKey(const std::string& key);

    // Session values ---------------------------------------------------------
    static void SetSessionData(const std::string& key, Json value);
    // The stored value, or null after logging "Error session data not found: <key>".
    static Json GetSessionData(const std::string& key);
    template <class T>
    static std::optional<T> GetSessionData(const std::string& key);
    template <class T>
    static T GetSessionData(const std::string& key, T defaultValue);
    static void ClearSessionData();

    // Static data ---------------------------------------------------------------
    // Takes the "Globals" data set of `_data`. False when the member is absent
    // (the caller's parse ends there).
    static bool GetGlobalsData();
    // Replaces the data sets (the "data" member of the static data object).
    static void SetData(Json data);
    static const Json& Data() { return _data; }
    // Parses `_data` into the typed maps, then calls `callback` (if any).
    static void GetData(const std::function<void()>& callback);
    // Reads a file of the static data's shape (an object of data sets) and parses
    // it like the downloaded object. False, after an error line, when the file is
    // missing or is not a JSON object.
    static bool LoadFromFile(const std::string& path, const std::function<void()>& callback);

    static int32_t LoadedGroups() { return _loadedGroups; }
    static void NotifyLoaded(GameDataLoadedFlag flag);
    static bool IsDataLoaded(GameDataLoadedFlag flag);

    // Logs `message` at error level inside the class's error template.
    static void LogError(const std::string& message);

    // Empties globals, session values, data and flags.
    static void Reset();

    // Conversion of a JSON value to T by the game's rules; nullopt when impossible.
    template <class T>
    static std::optional<T> Convert(const Json& value);

  private:
    static std::string FormatDefault(bool value);
    static std::string FormatDefault(int64_t value);
    static std::string FormatDefault(float value);
    template <class T>
    static T Require(const std::string& key, const Json* value);

    static inline Json _globals = Json::object();
    static inline Json _sessionData = Json::object();
    static inline Json _data = Json::object();
    static inline int32_t _loadedGroups = 0;
};

// ---- template definitions ----

template <class T>
T GameDataManager::Require(const std::string& key, const Json* value) {
    if (!value) throw GlobalReadError("global " + key + " could not be read");
    auto converted = Convert<T>(*value);
    if (!converted) {
        LogError("Error converting global " + key + " from " + value->dump());
        throw GlobalReadError("global " + key + " does not convert");
    }
    return *converted;
}

template <class T>
T GameDataManager::GetGlobal(const std::string& key) {
    return Require<T>(key, GetGlobal(key));
}

template <class T>
T GameDataManager::GetGlobal(const std::string& key, T defaultValue) {
    if (!_globals.contains(key)) {
        if constexpr (std::is_same_v<T, bool>) {
            LogError("Global " + key + " not found, assigning " + FormatDefault(defaultValue));
        } else if constexpr (std::is_floating_point_v<T>) {
            LogError("Global " + key + " not found, assigning " +
                     FormatDefault(static_cast<float>(defaultValue)));
        } else {
            LogError("Global " + key + " not found, assigning " +
                     FormatDefault(static_cast<int64_t>(defaultValue)));
        }
        return defaultValue;
    }
    return GetGlobal<T>(key);
}

template <class T>
bool GameDataManager::HasKey(const std::string& key) {
    const Json* value = GetGlobal(key);
    return value && Convert<T>(*value).has_value();
}

template <class T>
std::optional<T> GameDataManager::GetSessionData(const std::string& key) {
    Json value = GetSessionData(key);
    if (value.is_null()) return std::nullopt;
    return Convert<T>(value);
}

template <class T>
T GameDataManager::GetSessionData(const std::string& key, T defaultValue) {
    if (!_sessionData.contains(key)) return defaultValue;
    auto value = GetSessionData<T>(key);
    return value ? *value : defaultValue;
}

template <>
std::optional<bool> GameDataManager::Convert<bool>(const Json& value);
template <>
std::optional<int32_t> GameDataManager::Convert<int32_t>(const Json& value);
template <>
std::optional<int64_t> GameDataManager::Convert<int64_t>(const Json& value);
template <>
std::optional<float> GameDataManager::Convert<float>(const Json& value);
template <>
std::optional<double> GameDataManager::Convert<double>(const Json& value);
template <>
std::optional<std::string> GameDataManager::Convert<std::string>(const Json& value);

}  // namespace Kestrix
