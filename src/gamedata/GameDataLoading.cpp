// GameDataManager: finding, fetching and parsing the static data.
#include <utility>

#include "gamedata/GameDataManager.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "profile/Config.h"
#include "profile/StaticObject.h"
#include "profile/UserData.h"

namespace Kestrix {
namespace {

using Flag = GameDataLoadedFlag;

const char* const TAG = "[GameDataManager]";

// Every flag the loader knows, in the order of the table (for the not-loaded lines).
constexpr Flag ALL_FLAGS[] = {
    Flag::AchievementsLoaded,
    Flag::ChestItemsLoaded,
    Flag::CitiesLoaded,
    Flag::CollectionsLoaded,
    Flag::CollectionItemsLoaded,
    Flag::FirstNamesLoaded,
    Flag::GiftsLoaded,
    Flag::LastnamesLoaded,
    Flag::LevelsLoaded,
    Flag::PowerWeightsLoaded,
    Flag::PowerUpsLoaded,
    Flag::SlotMachinesLoaded,
    Flag::SocialBotDetailsLoaded,
    Flag::StoreLoaded,
    Flag::UserDataLoaded,
    Flag::GlobalsLoaded,
};

}  // namespace

// Stores one parsed record under its key. Sets that share a map are read one after the other, so
// for a key in both "Cities" and "CitiesNew" the record from "Cities" is kept. A duplicate is
// logged and does not stop the load.
template <class T>
void GameDataManager::AddRecord(RecordMap<T>& map, const char* set, const std::string& key,
                                T record) {
    if (map.Contains(key)) {
        // Two data sets that feed one map must not repeat a key: the first record stays.
        LogError(std::string("Duplicate ") + set + " record " + key + " ignored");
        return;
    }
    map.Set(key, std::make_shared<T>(std::move(record)));
}

// Takes the static data object's contents into `_data` and hands over to GetData. `callback` also
// runs when there is no static data object, so its call means that the attempt has ended, not that
// data is there.
void GameDataManager::LoadFromCloud(std::function<void()> callback) {
    Log::Info(std::string(TAG) + " *** LoadFromCloud ***");
    std::shared_ptr<StaticObject> staticData = Config::StaticData();
    if (!staticData) {
        LogError("Static data object not created!");
        if (callback) callback();
        return;
    }
    // The lambda holds `staticData` so that the object outlives the fetch. It ignores the error
    // argument: after a failed fetch, parsing goes on with whatever ObjectData then holds.
    staticData->FetchIfNeeded(
        [staticData, callback = std::move(callback)](ObjectPtr, const Error&) {
            _data = staticData->ObjectData;
            Log::Info(std::string(TAG) + " *** LoadFromCloud Got Data *** " +
                      std::to_string(_data.size()));
            GetData(callback);
        });
}

// Parses `_data` group by group and raises a group's flag once all its sets have been gone
// through. A MissingFieldError ends the run: groups already finished keep their flags and records,
// the later ones stay unloaded. `callback` runs in that case too, so callers must ask IsDataLoaded
// before they rely on a group.
void GameDataManager::GetData(const std::function<void()>& callback) {
    UserData::ResetClassState();  // new cities and levels: the XP cap is worked out anew
    struct Step {
        std::initializer_list<std::pair<const char*, SetDataFunction>> sets;
        Flag flag;
    };
    // The order matters. Cities come before collections, because SetCollectionData drops a
    // collection whose city is not in `_cities`; collections come before their items, because
    // SetCollectionItemData looks up the owner in `_collections`. Within a step, the earlier set
    // wins a repeated key.
    const Step steps[] = {
        {{{"Achievements", SetAchievementData}, {"Achievements2", SetAchievementData}},
         Flag::AchievementsLoaded},
        {{{"ChestItems", SetChestItemData}}, Flag::ChestItemsLoaded},
        {{{"Cities", SetCityData}, {"CitiesNew", SetCityData}}, Flag::CitiesLoaded},
        {{{"Collections", SetCollectionData}, {"CollectionsNew", SetCollectionData}},
         Flag::CollectionsLoaded},
        {{{"CollectionItems", SetCollectionItemData}}, Flag::CollectionItemsLoaded},
        {{{"FirstNames", SetFirstNameData}}, Flag::FirstNamesLoaded},
        {{{"Gifts", SetGiftData}}, Flag::GiftsLoaded},
        {{{"LastNames", SetLastNameData}}, Flag::LastnamesLoaded},
        {{{"Levels", SetLevelData}}, Flag::LevelsLoaded},
        {{{"PowerupWeights", SetPowerupWeightData}}, Flag::PowerWeightsLoaded},
        {{{"Powerups", SetPowerupData}}, Flag::PowerUpsLoaded},
        {{{"SlotMachine", SetSlotMachineData}}, Flag::SlotMachinesLoaded},
        {{{"SocialBotDetails", SetSocialBotDetailData}}, Flag::SocialBotDetailsLoaded},
        {{{"Store", SetStoreData}}, Flag::StoreLoaded},
    };
    try {
        // The globals come first; without them the throw goes straight to the handler below and no
        // data set is read.
        if (!GetGlobalsData()) throw MissingFieldError("Globals");
        for (const Step& step : steps) {
            for (const auto& [name, setData] : step.sets) GetTypedData(name, setData);
            NotifyLoaded(step.flag);
            // Sorting waits until both city sets are in the map, so that the order covers them
            // together.
            if (step.flag == Flag::CitiesLoaded) SortCityData();
        }
    } catch (const MissingFieldError& e) {
        // The flags in this message are the groups that were complete before the failure.
        LogError("Error loading Global Data " + ToString(static_cast<Flag>(_loadedGroups)) + ": " +
                 e.what());
    }
    Log::Info(std::string(TAG) + " Data Loaded, " + std::to_string(_data.size()) + " items!");
    // EverythingLoaded includes UserDataLoaded, which none of the steps above raises, so this
    // listing also appears after a full static load when the profile is not there yet.
    if (!IsDataLoaded(Flag::EverythingLoaded)) {
        // The profile comes with the login, later: its line is no warning.
        for (Flag flag : ALL_FLAGS) {
            if (IsDataLoaded(flag)) continue;
            const LogLevel level =
                flag == Flag::UserDataLoaded ? LogLevel::Info : LogLevel::Warning;
            Log::Write(level, std::string(TAG) + " Data NOT Loaded: " + ToString(flag));
        }
    }
    if (callback) callback();
}

// Feeds each record of one data set to its parser. Problems differ in reach: an absent set throws
// and ends the whole load, a null or non-map set is logged and passed over, and a record that is
// not a map is skipped alone.
void GameDataManager::GetTypedData(const std::string& dataSetName, SetDataFunction setData) {
    const Value* set = _data.Find(dataSetName);
    if (!set) throw MissingFieldError(dataSetName);
    // Returning normally lets GetData go on, so a null set still ends with its group's flag raised
    // and adds no records.
    if (set->IsNull()) {
        LogError("Error retreiving " + dataSetName + ", not found");
        return;
    }
    if (!set->IsMap()) {
        Log::Error(std::string(TAG) + " - GetTypedData " + dataSetName +
                   ", expecting Dictionary<string, object>");
        return;
    }
    for (const auto& [key, record] : set->AsMap()) {
        if (!record.IsMap()) {
            Log::Error(std::string(TAG) + " - GetTypedData " + dataSetName +
                       ", expecting Dictionary<string, object> for data elements");
            continue;
        }
        try {
            setData(key, record.AsMap());
        } catch (const WrongKindError& e) {
            Log::Error(std::string(TAG) + " - EXCEPTION: " + e.what());
            // A value of the wrong kind ends this set: records before it stay, those after it are
            // not read. The remaining sets are still loaded.
            return;
        }
    }
}

// Returns a copy of one raw data set. Each failure gives an empty map, just as an empty set would,
// and only the log tells them apart.
ValueMap GameDataManager::GetDataSet(const std::string& collection) {
    const bool everything = IsDataLoaded(Flag::EverythingLoaded);
    Log::Debug(std::string(TAG) + " GetDataSet " + collection + " " +
               (everything ? "True" : "False") + " " + std::to_string(_data.size()));
    // The full mask is needed, the profile included, so this returns nothing before login even
    // when the typed records are already parsed.
    if (!everything || _data.empty()) {
        LogError("Static data not loaded!");
        return {};
    }
    const Value* set = _data.Find(collection);
    if (!set) {
        LogError("Config collection '" + collection + "' not found!");
        return {};
    }
    if (!set->IsMap()) {
        LogError("Config collection '" + collection + "' is not a Dictionary<string, object>! (" +
                 set->KindName() + ")");
        return {};
    }
    return set->AsMap();
}

// Copies the whole set through GetDataSet for one lookup, which is costly in a loop. An
// unavailable set gives nullopt as well, with a second log line for the missing record.
std::optional<Value> GameDataManager::GetValueById(const std::string& collection,
                                                   const std::string& id) {
    const ValueMap set = GetDataSet(collection);
    // The record is returned by value because `set` is local and ends with this call.
    if (const Value* record = set.Find(id)) return *record;
    LogError("GetValueById record not found for " + id + " in collection " + collection);
    return std::nullopt;
}

// ---- record parsers -------------------------------------------------------------

void GameDataManager::SetAchievementData(const std::string& key, const ValueMap& details) {
    // Read runs before AddRecord checks the key, so even a duplicate record is parsed in full, and
    // a bad value in it still ends the set. The other parsers that pass a Read result to AddRecord
    // behave the same way.
    AddRecord(_achievements, "Achievement", key, Achievement::Read({key, details}));
}

void GameDataManager::SetChestItemData(const std::string& key, const ValueMap& details) {
    AddRecord(_chestItems, "ChestItem", key, ChestItem::Read({key, details}));
}

void GameDataManager::SetCityData(const std::string& key, const ValueMap& details) {
    const RecordReader reader(key, details);
    // A city without an "active" field counts as active; one that has it needs exactly 1.
    if (reader.Has("active") && reader.Int("active") != 1) {
        Log::Warning(std::string(TAG) + " - Skipped City: " + key + " active flag is not set");
        return;
    }
    if (reader.Has("min_version") && reader.Int("min_version") < Device::APP_VERSION) return;
    AddRecord(_cities, "City", key, City::Read(reader));
}

void GameDataManager::SetCollectionData(const std::string& key, const ValueMap& details) {
    // A skipped city therefore takes its collection with it, without a log line.
    if (!_cities.Contains(key)) return;  // collections are keyed by their city
    AddRecord(_collections, "Collection", key, Collection::Read({key, details}));
}

// Does not use AddRecord, because the item has to go into two maps as one shared object:
// `_collectionItems` by its own key, and the Items of its collection.
void GameDataManager::SetCollectionItemData(const std::string& key, const ValueMap& details) {
    if (_collectionItems.Contains(key)) {
        LogError("Duplicate CollectionItem record " + key + " ignored");
        return;
    }
    auto item = std::make_shared<CollectionItem>(CollectionItem::Read({key, details}));
    _collectionItems.Set(key, item);
    // An item whose collection was dropped, for instance with an inactive city, stays in
    // `_collectionItems` and belongs to no collection.
    if (auto* collection = _collections.Find(item->CollectionId)) {
        (*collection)->Items.Set(key, item);
    } else {
        Log::Warning(std::string(TAG) +
                     " - SetCollectionItemData, collection not found: " + item->CollectionId);
    }
}

void GameDataManager::SetFirstNameData(const std::string& key, const ValueMap& details) {
    AddRecord(_firstNames, "FirstName", key, FirstName::Read({key, details}));
}

void GameDataManager::SetGiftData(const std::string& key, const ValueMap& details) {
    AddRecord(_gifts, "Gift", key, Gift::Read({key, details}));
}

void GameDataManager::SetLastNameData(const std::string& key, const ValueMap& details) {
    AddRecord(_lastNames, "LastName", key, LastName::Read({key, details}));
}

void GameDataManager::SetLevelData(const std::string& key, const ValueMap& details) {
    AddRecord(_levels, "Level", key, Level::Read({key, details}));
}

void GameDataManager::SetPowerupWeightData(const std::string& key, const ValueMap& details) {
    AddRecord(_powerupWeights, "PowerupWeight", key, PowerupWeight::Read({key, details}));
}

void GameDataManager::SetPowerupData(const std::string& key, const ValueMap& details) {
    AddRecord(_powerups, "Powerup", key, Powerup::Read({key, details}));
}

void GameDataManager::SetSlotMachineData(const std::string& key, const ValueMap& details) {
    AddRecord(_slotMachines, "SlotMachine", key, SlotMachine::Read({key, details}));
}

void GameDataManager::SetSocialBotDetailData(const std::string& key, const ValueMap& details) {
    AddRecord(_socialBotDetails, "SocialBotDetail", key, SocialBotDetail::Read({key, details}));
}

void GameDataManager::SetStoreData(const std::string& key, const ValueMap& details) {
    // Builds the game's own Store record; the raw row stays in `_data`, where GetDataSet("Store")
    // can still find it.
    AddRecord(_store, "Store", key, Store::Read({key, details}));
}

}  // namespace Kestrix
