#pragma once
// GameDataManager: the game's data, reachable before anything else exists.
//
// Globals: every tunable number of the game, by name, read through typed reads.
// Session values: memory-only values that live while the app runs.
// Static data: the data sets of the static data object (`_data`), downloaded by
// LoadFromCloud and parsed by GetData into one typed map of records per data set.
// Lookups return nullptr (or an empty map) after their log line; record pointers stay
// valid until Reset.
//
// All state is class-level (static); Reset() empties it for a fresh test world.
// Main thread only.
//
// Failed reads: a typed read of a missing or malformed global logs the error lines
// and then throws GlobalReadError, so the operation that needed the value stops
// there; the engine's dispatch points (frame ticks, taps, delayed calls) contain it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/Value.h"
#include "gamedata/Achievement.h"
#include "gamedata/ChestItem.h"
#include "gamedata/City.h"
#include "gamedata/Collection.h"
#include "gamedata/GameDataLoadedFlag.h"
#include "gamedata/Powerup.h"
#include "gamedata/RewardTypes.h"
#include "gamedata/SimpleRecords.h"
#include "gamedata/SlotMachine.h"
#include "gamedata/Store.h"

namespace Kestrix {

using Json = nlohmann::ordered_json;

class GlobalReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A data set's records by key, in the order they were loaded.
template <class T>
using RecordMap = OrderedMap<std::shared_ptr<T>>;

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
    static void SetData(ValueMap data);
    static void SetData(const Json& data);
    static const ValueMap& Data() { return _data; }
    // Finds, fetches and parses the static data named by the shared configuration,
    // then calls `callback`. Without a static data object it logs that and calls
    // `callback` with nothing loaded.
    static void LoadFromCloud(std::function<void()> callback);
    // Parses `_data` into the typed maps, in the fixed order of the data sets, then
    // calls `callback` (if any). A missing data set or a record without a required
    // field ends the parse there; the callback still runs.
    static void GetData(const std::function<void()>& callback);
    // Reads a file of the static data's shape (an object of data sets) and parses
    // it like the downloaded object. False, after an error line, when the file is
    // missing or is not a JSON object.
    static bool LoadFromFile(const std::string& path, const std::function<void()>& callback);

    // Runs `setData(key, details)` over every record of one data set. A member that
    // is absent throws MissingFieldError; a null or non-object set, or a record that
    // is not an object, is logged and passed over; a value of the wrong kind ends
    // the set.
    using SetDataFunction = void (*)(const std::string& key, const ValueMap& details);
    static void GetTypedData(const std::string& dataSetName, SetDataFunction setData);

    // The raw data set `collection` (a copy), or an empty map after an error line —
    // also before everything (the profile included) is loaded.
    static ValueMap GetDataSet(const std::string& collection);
    // The raw record `id` of a data set, or none after an error line.
    static std::optional<Value> GetValueById(const std::string& collection, const std::string& id);

    // Record parsers, one per data set.
    static void SetAchievementData(const std::string& key, const ValueMap& details);
    static void SetChestItemData(const std::string& key, const ValueMap& details);
    static void SetCityData(const std::string& key, const ValueMap& details);
    static void SetCollectionData(const std::string& key, const ValueMap& details);
    static void SetCollectionItemData(const std::string& key, const ValueMap& details);
    static void SetFirstNameData(const std::string& key, const ValueMap& details);
    static void SetGiftData(const std::string& key, const ValueMap& details);
    static void SetLastNameData(const std::string& key, const ValueMap& details);
    static void SetLevelData(const std::string& key, const ValueMap& details);
    static void SetPowerupWeightData(const std::string& key, const ValueMap& details);
    static void SetPowerupData(const std::string& key, const ValueMap& details);
    static void SetSlotMachineData(const std::string& key, const ValueMap& details);
    static void SetSocialBotDetailData(const std::string& key, const ValueMap& details);
    static void SetStoreData(const std::string& key, const ValueMap& details);

    // Records ---------------------------------------------------------------------
    // The whole map; an empty one logs "Error getting <set>, data not loaded".
    static const RecordMap<Achievement>& GetAllAchievements();
    static const RecordMap<ChestItem>& GetChestItems();
    static const RecordMap<City>& GetAllCities();
    static const RecordMap<Collection>& GetAllCollections();
    static const RecordMap<FirstName>& GetFirstNames();
    static const RecordMap<Gift>& GetGifts();
    static const RecordMap<LastName>& GetLastNames();
    static const RecordMap<Level>& GetLevels();
    static const RecordMap<PowerupWeight>& GetPowerupWeights();
    static const RecordMap<Powerup>& GetPowerups();
    static const RecordMap<SlotMachine>& GetSlotMachines();
    static const RecordMap<Store>& GetStore();
    // The map, or nullptr after the not-loaded line when it is empty.
    static const RecordMap<SocialBotDetail>* GetSocialBotDetails();

    static const Achievement* GetAchievementById(const std::string& id);
    static const Level* GetLevelById(const std::string& id);
    static const Collection* GetCollectionById(const std::string& id);
    static const Powerup* GetPowerupById(const std::string& id);
    static const CollectionItem* GetCollectionItemById(const std::string& id);
    // The collection item `id`, or nullptr without a log line (most item keys are
    // not collection items).
    static const CollectionItem* FindCollectionItem(const std::string& id);
    // The city under `id`, which must exist: throws std::out_of_range otherwise.
    static const City& GetCityById(const std::string& id);
    // The city at display place `index` (from 1), or nullptr after an error line.
    static const City* GetCityByDisplayIndex(int32_t index);
    // The first store record whose product id (the build's prefix followed by its
    // Item) is `productId`, or nullptr.
    static const Store* GetProductByFullId(const std::string& productId);
    // "xp", "coins", "chips", "powerups", "elite_powerups", "collection_item"; any
    // other name logs "Invalid reward type: <name>" and gives Xp.
    static RewardItemType RewardStringToEnum(const std::string& name);
    // Numbers the loaded cities by ascending LevelNeeded, from 1 (cities that share
    // a level keep their load order, after a warning).
    static void SortCityData();
    static const std::map<int32_t, std::string>& CitiesDisplayOrder() {
        return _citiesDisplayOrder;
    }

    static int32_t LoadedGroups() { return _loadedGroups; }
    static void NotifyLoaded(GameDataLoadedFlag flag);
    static bool IsDataLoaded(GameDataLoadedFlag flag);

    // Logs `message` at error level inside the class's error template.
    static void LogError(const std::string& message);

    // Empties globals, session values, data, records and flags.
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

    template <class T>
    static void AddRecord(RecordMap<T>& map, const char* set, const std::string& key, T record);
    template <class T>
    static const RecordMap<T>& All(const RecordMap<T>& map, const char* set);

    static inline Json _globals = Json::object();
    static inline Json _sessionData = Json::object();
    static inline ValueMap _data;
    static inline int32_t _loadedGroups = 0;

    static inline RecordMap<Achievement> _achievements;
    static inline RecordMap<ChestItem> _chestItems;
    static inline RecordMap<City> _cities;
    static inline RecordMap<Collection> _collections;
    static inline RecordMap<CollectionItem> _collectionItems;
    static inline RecordMap<FirstName> _firstNames;
    static inline RecordMap<Gift> _gifts;
    static inline RecordMap<LastName> _lastNames;
    static inline RecordMap<Level> _levels;
    static inline RecordMap<PowerupWeight> _powerupWeights;
    static inline RecordMap<Powerup> _powerups;
    static inline RecordMap<SlotMachine> _slotMachines;
    static inline RecordMap<SocialBotDetail> _socialBotDetails;
    static inline RecordMap<Store> _store;
    static inline std::map<int32_t, std::string> _citiesDisplayOrder;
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
