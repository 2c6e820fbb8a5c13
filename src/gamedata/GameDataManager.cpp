/*
 * Turns loosely typed JSON into the values the game reads, and keeps the globals, session values
 * and raw data sets they come from. Data enters through SetData or LoadFromFile and rests in
 * _data; GetGlobalsData then copies the "Globals" set into _globals and marks it in _loadedGroups,
 * so a global read before that finds nothing. A typed read goes from GetGlobal through a Convert
 * specialisation, which answers nullopt for an unusable value and leaves logging and throwing to
 * its caller. Reset empties all of this shared state and is registered with ProcessState.
 */
#include "gamedata/GameDataManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/ValueJson.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"

namespace Kestrix {
namespace {

const char* const ERROR_TEMPLATE_OPEN = "<color=#FF0000>[GameDataManager] ERROR: ";
const char* const ERROR_TEMPLATE_CLOSE = "</color>";

std::string Lower(std::string text) {
    // tolower is undefined for negative values, so each char goes through unsigned char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A number as the game's conversions see it: JSON numbers, and texts that read
// wholly as a number.
std::optional<double> AsNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    // Lets a JSON true or false serve as a number too: true read as int32_t gives 1.
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_string()) {
        // from_chars does not skip leading blanks, so the text is trimmed first.
        const std::string text = Trim(value.get<std::string>());
        if (text.empty()) return std::nullopt;
        double parsed = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // A partly numeric text is refused: "12abc" stops at 'a', before the end, and gives
        // nullopt instead of 12.
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return parsed;
    }
    return std::nullopt;
}

// Rounds to the nearest integer, ties to even, within [lo, hi].
template <class I>
std::optional<I> RoundToInteger(double number) {
    // from_chars also reads "inf" and "nan"; neither has an integer form, so they stop here.
    if (!std::isfinite(number)) return std::nullopt;
    // 2.5 becomes 2 and 3.5 becomes 4.
    const double rounded = std::nearbyint(number);  // default mode: ties to even
    if (rounded < static_cast<double>(std::numeric_limits<I>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<I>::max()))
        return std::nullopt;
    return static_cast<I>(rounded);
}

}  // namespace

// Text is matched by word only, ignoring case and outer blanks: " TRUE " is true, but the text "1"
// gives nullopt although the number 1 is true.
template <>
std::optional<bool> GameDataManager::Convert<bool>(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) {
        const std::string text = Lower(Trim(value.get<std::string>()));
        if (text == "true") return true;
        if (text == "false") return false;
    }
    return std::nullopt;
}

template <>
std::optional<int32_t> GameDataManager::Convert<int32_t>(const Json& value) {
    // Whole JSON numbers are range-checked as they are: 3000000000 gives nullopt rather than a
    // wrapped value. Fractions, booleans and texts take the rounding path below, so "7.6" gives 8.
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return static_cast<int32_t>(v);
    }
    auto number = AsNumber(value);
    if (!number) return std::nullopt;
    return RoundToInteger<int32_t>(*number);
}

template <>
std::optional<int64_t> GameDataManager::Convert<int64_t>(const Json& value) {
    // Skips the detour through double, which is exact only up to 2^53: 9007199254740993 would come
    // back as 9007199254740992.
    if (value.is_number_integer()) return value.get<int64_t>();
    auto number = AsNumber(value);
    if (!number) return std::nullopt;
    return RoundToInteger<int64_t>(*number);
}

template <>
std::optional<double> GameDataManager::Convert<double>(const Json& value) {
    return AsNumber(value);
}

template <>
std::optional<float> GameDataManager::Convert<float>(const Json& value) {
    auto number = AsNumber(value);
    if (!number) return std::nullopt;
    return static_cast<float>(*number);
}

// Numbers and booleans become their JSON text, such as 5 to "5" and true to "true"; null, objects
// and arrays have no text form here.
template <>
std::optional<std::string> GameDataManager::Convert<std::string>(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null() || value.is_object() || value.is_array()) return std::nullopt;
    return value.dump();
}

void GameDataManager::LogError(const std::string& message) {
    Log::Error(std::string(ERROR_TEMPLATE_OPEN) + message + ERROR_TEMPLATE_CLOSE);
}

const Json* GameDataManager::GetGlobal(const std::string& key) {
    // Only adds a log line; the lookup still runs, so an unloaded set logs the missing key as
    // well.
    if (_globals.empty()) LogError("Error getting Globals, data not loaded");
    auto it = _globals.find(key);
    if (it == _globals.end()) {
        LogError("Error global not found " + key);
        return nullptr;
    }
    if (!it->is_object()) {
        LogError(
            "Error getting Globals, data not formated properly on server, expected a Dictionary");
        return nullptr;
    }
    auto value = it->find("value");
    if (value == it->end()) {
        LogError(
            "Error getting Globals, data not formated properly on server, expected a value entry");
        return nullptr;
    }
    // Points into _globals, so it must not be kept across Reset or a new load of the globals. The
    // value may itself be JSON null, which no Convert accepts.
    return &*value;
}

std::string GameDataManager::FormatDefault(bool value) {
    return value ? "True" : "False";
}

std::string GameDataManager::FormatDefault(int64_t value) {
    return std::to_string(value);
}

std::string GameDataManager::FormatDefault(float value) {
    // Shortest text that reads back as the same float: 70 -> "70", 0.5 -> "0.5".
    char buffer[32];
    // to_chars writes no terminator, hence the string built from the range up to end.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

void GameDataManager::SetSessionData(const std::string& key, Json value) {
    _sessionData[key] = std::move(value);
}

Json GameDataManager::GetSessionData(const std::string& key) {
    auto it = _sessionData.find(key);
    if (it == _sessionData.end()) {
        Log::Error("Error session data not found: " + key);
        // Becomes a JSON null, so a caller cannot tell a stored null from a missing key except by
        // the log line.
        return nullptr;
    }
    return *it;
}

void GameDataManager::ClearSessionData() {
    _sessionData = Json::object();
}

// False means only that the set is absent. A null set is logged and a set of another kind is
// passed over; both return true, leave _globals as it was and do not set the flag.
bool GameDataManager::GetGlobalsData() {
    const Value* globals = _data.Find("Globals");
    if (!globals) return false;
    if (globals->IsMap()) {
        _globals = ToJson(*globals);
        NotifyLoaded(GameDataLoadedFlag::GlobalsLoaded);
    } else if (globals->IsNull()) {
        LogError("Error retreiving Globals, not found");
    }
    return true;
}

// Replaces the raw sets only; records already parsed and the loaded flags stay until GetData or
// Reset changes them.
void GameDataManager::SetData(ValueMap data) {
    _data = std::move(data);
}

void GameDataManager::SetData(const Json& data) {
    _data = data.is_object() ? FromJson(data).AsMap() : ValueMap();
}

// On failure the callback is not called and the current data stays untouched, because SetData runs
// only after the text has parsed to a map.
bool GameDataManager::LoadFromFile(const std::string& path, const std::function<void()>& callback) {
    auto text = ReadWholeFile(path);
    if (!text) {
        LogError("Content file " + path + " could not be read");
        return false;
    }
    std::string error;
    auto data = ParseJson(*text, &error);
    if (!data || !data->IsMap()) {
        LogError("Content file " + path + " is not a JSON object of data sets" +
                 (error.empty() ? "" : " (" + error + ")"));
        return false;
    }
    SetData(std::move(data->AsMap()));
    Log::Info("[GameDataManager] *** LoadFromFile *** " + path);
    GetData(callback);
    return true;
}

void GameDataManager::NotifyLoaded(GameDataLoadedFlag flag) {
    _loadedGroups |= static_cast<int32_t>(flag);
}

bool GameDataManager::IsDataLoaded(GameDataLoadedFlag flag) {
    const int32_t bits = static_cast<int32_t>(flag);
    // Every requested bit must be set: with only CitiesLoaded (4) present, asking for cities and
    // levels (4 | 256 = 260) gives 4, not 260, so false. None is always loaded.
    return (_loadedGroups & bits) == bits;
}

// Ends the life of record pointers handed out by the lookups. The display order goes with the
// cities, since its entries refer to them.
void GameDataManager::Reset() {
    _globals = Json::object();
    _sessionData = Json::object();
    _data.clear();
    _loadedGroups = 0;
    _achievements.clear();
    _chestItems.clear();
    _cities.clear();
    _collections.clear();
    _collectionItems.clear();
    _firstNames.clear();
    _gifts.clear();
    _lastNames.clear();
    _levels.clear();
    _powerupWeights.clear();
    _powerups.clear();
    _slotMachines.clear();
    _socialBotDetails.clear();
    _store.clear();
    _citiesDisplayOrder.clear();
    UserData::ResetClassState();  // the XP cap follows the cities and levels
}

namespace {
// Constructed during static initialisation, so Reset is registered without any explicit call.
const ProcessState::Registration registration{"GameDataManager", ProcessState::RANK_GAMEDATA,
                                              &GameDataManager::Reset};
}  // namespace

}  // namespace Kestrix
