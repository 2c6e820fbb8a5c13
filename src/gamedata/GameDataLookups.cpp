// GameDataManager: reading the typed records.
#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "backend/BuildSettings.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"

namespace Kestrix {
namespace {

// The map holds each record in a shared_ptr, so a hit is unwrapped to a raw pointer that borrows
// from the map and must not be deleted or kept after the map is cleared. A miss is silent here;
// each caller chooses its own log line.
template <class T>
const T* FindRecord(const RecordMap<T>& map, const std::string& id) {
    const std::shared_ptr<T>* record = map.Find(id);
    return record ? record->get() : nullptr;
}

}  // namespace

// Hands back the same map even when it is empty, so a caller can loop over it or search it without
// a null check. The line is logged again on every call while the map stays empty.
template <class T>
const RecordMap<T>& GameDataManager::All(const RecordMap<T>& map, const char* set) {
    if (map.empty()) LogError(std::string("Error getting ") + set + ", data not loaded");
    return map;
}

const RecordMap<Achievement>& GameDataManager::GetAllAchievements() {
    return All(_achievements, "Achievements");
}
const RecordMap<ChestItem>& GameDataManager::GetChestItems() {
    return All(_chestItems, "ChestItems");
}
const RecordMap<City>& GameDataManager::GetAllCities() {
    return All(_cities, "Cities");
}
const RecordMap<Collection>& GameDataManager::GetAllCollections() {
    return All(_collections, "Collections");
}
const RecordMap<FirstName>& GameDataManager::GetFirstNames() {
    return All(_firstNames, "FirstNames");
}
const RecordMap<Gift>& GameDataManager::GetGifts() {
    return All(_gifts, "Gifts");
}
const RecordMap<LastName>& GameDataManager::GetLastNames() {
    return All(_lastNames, "LastNames");
}
const RecordMap<Level>& GameDataManager::GetLevels() {
    return All(_levels, "Levels");
}
const RecordMap<PowerupWeight>& GameDataManager::GetPowerupWeights() {
    return All(_powerupWeights, "PowerupWeights");
}
const RecordMap<Powerup>& GameDataManager::GetPowerups() {
    return All(_powerups, "Powerups");
}
const RecordMap<SlotMachine>& GameDataManager::GetSlotMachines() {
    return All(_slotMachines, "SlotMachine");
}
const RecordMap<Store>& GameDataManager::GetStore() {
    return All(_store, "Store");
}

// Unlike the getters built on All, an empty set gives no map to loop over, so the result must be
// checked before use.
const RecordMap<SocialBotDetail>* GameDataManager::GetSocialBotDetails() {
    if (_socialBotDetails.empty()) {
        LogError("Error getting SocialBotDetails, data not loaded");
        return nullptr;
    }
    return &_socialBotDetails;
}

const Achievement* GameDataManager::GetAchievementById(const std::string& id) {
    // The getter is called for its not-loaded line as much as for the map. Returning here keeps an
    // unloaded set from also being reported as an unknown id.
    if (GetAllAchievements().empty()) return nullptr;
    const Achievement* record = FindRecord(_achievements, id);
    if (!record) LogError("Error achievement not found: " + id);
    return record;
}

const Level* GameDataManager::GetLevelById(const std::string& id) {
    if (GetLevels().empty()) return nullptr;
    const Level* record = FindRecord(_levels, id);
    if (!record) LogError("Error level not found: " + id);
    return record;
}

// There is no early return for an empty map, so an unloaded set logs two lines: the one from All,
// then the invalid id.
const Collection* GameDataManager::GetCollectionById(const std::string& id) {
    const Collection* record = FindRecord(GetAllCollections(), id);
    if (!record) LogError("Invalid collection id: " + id);
    return record;
}

const Powerup* GameDataManager::GetPowerupById(const std::string& id) {
    const Powerup* record = FindRecord(GetPowerups(), id);
    if (!record) LogError("Invalid powerup id: " + id);
    return record;
}

// Reads the map directly instead of through All, so an unloaded set gives just this warning,
// without the error template.
const CollectionItem* GameDataManager::GetCollectionItemById(const std::string& id) {
    const CollectionItem* record = FindRecord(_collectionItems, id);
    if (!record) Log::Warning("[GameDataManager] Collection item id not found: " + id);
    return record;
}

const CollectionItem* GameDataManager::FindCollectionItem(const std::string& id) {
    return FindRecord(_collectionItems, id);
}

// A reference cannot express "not found", hence the exception. With no cities loaded, the line
// from All comes out before the throw.
const City& GameDataManager::GetCityById(const std::string& id) {
    const City* city = FindRecord(GetAllCities(), id);
    if (!city) throw std::out_of_range("No city " + id + " in the loaded cities");
    return *city;
}

// Works in two steps: the display place gives a city key, and the key gives the record.
// SortCityData must have run since the cities were loaded, or no place is found. Places start at
// 1, so 0 is an error.
const City* GameDataManager::GetCityByDisplayIndex(int32_t index) {
    auto place = _citiesDisplayOrder.find(index);
    if (place == _citiesDisplayOrder.end()) {
        LogError("Invalid city display index: " + std::to_string(index));
        return nullptr;
    }
    const City* city = FindRecord(_cities, place->second);
    // Reached when the order still names a key that _cities does not hold; the order stores keys,
    // not record pointers.
    if (!city) LogError("Invalid city name: " + place->second);
    return city;
}

const Store* GameDataManager::GetProductByFullId(const std::string& productId) {
    // The full id is not the map's key, so this walks the records in load order and builds each
    // candidate id; the cost grows with the size of the store.
    for (const auto& [key, record] : _store) {
        if (BuildSettings::PRODUCT_ID_PREFIX + record->Item == productId) return record.get();
    }
    return nullptr;
}

// Names must match exactly, including case. The fallback is a real reward type, so a caller cannot
// tell an unknown name from xp by the result; the log line is the sole sign.
RewardItemType GameDataManager::RewardStringToEnum(const std::string& name) {
    if (name == RewardTypes::Xp.Name) return RewardItemType::Xp;
    if (name == RewardTypes::Coins.Name) return RewardItemType::Coins;
    if (name == RewardTypes::Chips.Name) return RewardItemType::Chips;
    if (name == RewardTypes::Powerups.Name) return RewardItemType::Powerups;
    if (name == RewardTypes::ElitePowerups.Name) return RewardItemType::ElitePowerups;
    if (name == RewardTypes::COLLECTION_ITEM) return RewardItemType::CollectionItem;
    LogError("Invalid reward type: " + name);
    return RewardItemType::Xp;
}

// Rebuilds both directions of the numbering: DisplayIndex on each city and the map from place to
// key. Run it again whenever _cities changes. With A, B and C loaded in that order at levels 5, 1
// and 5, B gets place 1, A gets 2 and C gets 3, with one warning for A and C.
void GameDataManager::SortCityData() {
    // By level, then by load order: two cities of one level both keep a place.
    std::vector<std::tuple<int32_t, size_t, City*, const std::string*>> order;
    size_t loadIndex = 0;
    // The tuples borrow the city and key pointers from _cities, so that map must not change until
    // the numbering is done.
    for (const auto& [key, city] : _cities)
        order.emplace_back(city->LevelNeeded, loadIndex++, city.get(), &key);
    // std::sort is not stable, but the load index differs for each city, so no two entries compare
    // equal and the result is repeatable.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    _citiesDisplayOrder.clear();
    for (size_t i = 0; i < order.size(); ++i) {
        City* city = std::get<2>(order[i]);
        // After the sort, cities of one level are neighbours, so comparing with the previous entry
        // finds them all. Three cities on one level give two warnings.
        if (i > 0 && std::get<0>(order[i - 1]) == city->LevelNeeded) {
            Log::Warning("[GameDataManager] Cities " + *std::get<3>(order[i - 1]) + " and " +
                         *std::get<3>(order[i]) + " need the same level " +
                         std::to_string(city->LevelNeeded));
        }
        const int32_t place = static_cast<int32_t>(i) + 1;
        city->DisplayIndex = place;
        _citiesDisplayOrder[place] = *std::get<3>(order[i]);
    }
}

}  // namespace Kestrix
