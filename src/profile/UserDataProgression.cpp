// The profile's progression: XP and levels under the XP cap, city unlocks,
// statistics and achievements, collections, rewards by name and pending unlocks.
#include <algorithm>
#include <stdexcept>

#include "base/AppEvent.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "profile/UserData.h"

namespace Kestrix {
namespace {

std::string Tag(const std::string& message) {
    return std::string(UserData::LOG_TAG) + " " + message;
}

// The level record `level`; a missing one is an error of the static data.
const Level& RequireLevel(int32_t level) {
    // Level records are keyed by the number as text, so level 7 is looked up as "7".
    const auto& levels = GameDataManager::GetLevels();
    const auto* record = levels.Find(std::to_string(level));
    // Find returns a pointer to the stored pointer, so both the entry and the record it holds are
    // tested before the double dereference below.
    if (!record || !*record)
        throw std::out_of_range("Levels has no record for level " + std::to_string(level));
    return **record;
}

// Whether a part of the game data has been loaded (asked without the log line of a
// record look-up, since a profile is also used before the data is there).
bool Loaded(GameDataLoadedFlag flag) {
    // The loaded groups are a bit mask: with groups 1 and 4 loaded the mask is 5, and a flag of 2
    // gives 0, which is not loaded.
    return (GameDataManager::LoadedGroups() & static_cast<int32_t>(flag)) != 0;
}

const RecordMap<City>& Cities() {
    // Static because a reference to it is returned. Callers can loop over the result or search it
    // without first asking whether the cities are loaded.
    static const RecordMap<City> none;
    return Loaded(GameDataLoadedFlag::CitiesLoaded) ? GameDataManager::GetAllCities() : none;
}

}  // namespace

// ---- XP and levels -------------------------------------------------------------------

int32_t UserData::GetMaxXP() {
    // A negative value means not computed yet; ResetClassState puts it back to -1 when the game
    // data changes.
    if (_maxXP >= 0) return _maxXP;
    const auto& cities = Cities();
    int32_t cap = 0;
    for (const auto& [key, city] : cities) {
        // The cap lies one point below the level after the last city's level. If the last city
        // needs level 20 and level 21 needs 9000 XP, the cap is 8999. Every city therefore needs a
        // level record one above its own level, or RequireLevel throws.
        const int32_t xp = RequireLevel(city->LevelNeeded + 1).XpRequired;
        if (xp > cap) cap = xp - 1;
    }
    // With no cities the result 0 is returned but not kept, so a call made before the data is
    // there does not fix the cap at 0 for the rest of the process.
    if (!cities.empty()) _maxXP = cap;  // computed once the game data is there
    return cap;
}

int32_t UserData::DetermineLevelForXp(int32_t xp) const {
    if (!_dataLoaded) {
        Log::Write(LogLevel::Info, "determineLevelForXp: Data not loaded yet");
        return 0;
    }
    // The search starts at level 2, so the lowest result is 1. With level 2 at 100 XP and level 3
    // at 250, a total of 180 passes 100, stops at 250 with k = 3 and gives level 2. It reads the
    // record one above the result, which must exist; the cap in GetMaxXP ends the search in time
    // for totals from AddXp.
    int32_t k = 2;
    while (xp >= RequireLevel(k).XpRequired) ++k;
    return k - 1;
}

void UserData::AddXp(int32_t amount) {
    // The sum is taken in 64 bits so that a large amount cannot overflow before the cap is
    // applied.
    const int64_t sum = static_cast<int64_t>(_xp) + amount;
    const int32_t total = static_cast<int32_t>(std::min<int64_t>(sum, GetMaxXP()));
    // The target is worked out before any field changes, so a missing level record throws with XP
    // and level untouched. While the profile is not loaded the target is 0 and no level is gained.
    const int32_t target = DetermineLevelForXp(total);
    // XP is set before the loop because LevelUp can save through IncrementStat, and that save
    // should carry the new total. The loop runs once per level, so a jump from 3 to 5 pays both
    // rewards; a lower target never takes a level away.
    _xp = total;
    while (_level < target) LevelUp();
}

// Raises the level by exactly one and does not look at XP, so the caller decides how often to call
// it. The level changes first because the unlock, the reward record and the city count below all
// read the new value.
void UserData::LevelUp() {
    _level += 1;
    AddPendingUnlock("level", std::to_string(_level));
    const Level& record = RequireLevel(_level);
    GiveReward(record.RewardType, record.RewardValue);
    const auto& cities = Cities();
    const bool unlocksCity = std::any_of(cities.begin(), cities.end(), [this](const auto& entry) {
        return entry.second->LevelNeeded == _level;
    });
    if (unlocksCity) {
        // The statistic is brought up to the real count rather than raised by one. With 4 cities
        // open and a statistic of 2, d is 2, which also covers several cities opening at the same
        // level. A statistic already at or above the count is left alone.
        const int32_t d = GetUnlockedCityCount() - GetGameStat("cities_unlocked");
        if (d > 0) IncrementStat("cities_unlocked", d);
    }
    AppEvent::Instance().LevelUp(_level, _coins, _chips, GetNumPowerups(false));
    UserProperty::Instance().SetLevel(_level);
}

// ---- cities ----------------------------------------------------------------------------

bool UserData::HasUnlockedCity(const std::string& name) const {
    // The argument is the city's key in the game data, whereas GetLatestCityUnlocked returns the
    // record's CityName.
    const auto* city = Cities().Find(name);
    if (!city || !*city) {
        Log::Warning(Tag("Unknown city: " + name));
        return false;
    }
    return _level >= (*city)->LevelNeeded;
}

int32_t UserData::GetUnlockedCityCount() const {
    int32_t count = 0;
    for (const auto& [key, city] : Cities()) {
        if (city->LevelNeeded <= _level) ++count;
    }
    return count;
}

std::string UserData::GetLatestCityUnlocked() const {
    std::vector<const City*> cities;
    for (const auto& [key, city] : Cities()) cities.push_back(city.get());
    // Sorted by needed level so the loop below can stop at the first city still locked. The sort
    // is stable: of two cities with the same level, the later one in the game data's order is the
    // result. With no city open the result is an empty string.
    std::stable_sort(cities.begin(), cities.end(),
                     [](const City* a, const City* b) { return a->LevelNeeded < b->LevelNeeded; });
    std::string latest;
    for (const City* city : cities) {
        if (city->LevelNeeded > _level) break;
        latest = city->CityName;
    }
    return latest;
}

// ---- statistics and achievements -----------------------------------------------------

void UserData::IncrementStat(const std::string& name, int32_t amount) {
    if (name.empty()) {
        Log::Write(LogLevel::Warning, Tag("Tried to increment undefined stat!"));
        return;
    }
    // This creates a missing statistic at 0. The reference stays valid even if a reward given
    // further down adds other statistics, since a std::map does not move its entries.
    int32_t& stat = _gameStats[name];
    // Added in 64 bits and held to the 32-bit range: 2147483000 + 1000 stays at 2147483647 instead
    // of wrapping to a negative number.
    stat = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(stat) + amount, INT32_MIN, INT32_MAX));
    MarkDirty();
    AutoUnlockAchievement(name, stat);
}

int32_t UserData::GetGameStat(const std::string& name) const {
    auto it = _gameStats.find(name);
    return it == _gameStats.end() ? 0 : it->second;
}

// Carries a statistic's new value to the achievements that watch it. The value is passed by copy,
// so a reward that raises the same statistic again during the loop does not change it here.
void UserData::AutoUnlockAchievement(const std::string& gameStat, int32_t newValue) {
    static const RecordMap<Achievement> none;
    const auto& achievements = Loaded(GameDataLoadedFlag::AchievementsLoaded)
                                   ? GameDataManager::GetAllAchievements()
                                   : none;
    for (const auto& [id, achievement] : achievements) {
        if (achievement->GameStat != gameStat) continue;
        UserAchievementData& progress = GetAchievementProgress(id);
        // Progress keeps the highest value reached, so a statistic that falls does not lower it.
        if (static_cast<float>(newValue) > progress.Value) {
            progress.Value = static_cast<float>(newValue);
            MarkDirty();
        }
        // The Unlocked test is what keeps the reward to one payment, because UnlockAchievement
        // does not check for an earlier unlock itself.
        if (newValue >= achievement->ValueRequired && !progress.Unlocked) UnlockAchievement(id);
    }
    // Runs even when no achievement matched, so that the statistic IncrementStat has just marked
    // dirty is sent.
    Save();
}

UserData::UserAchievementData& UserData::GetAchievementProgress(const std::string& id) {
    // Adds a locked entry with value 0 when there is none and returns a reference for the caller
    // to change. A new entry marks the profile dirty; the caller marks its own changes.
    auto [it, created] = _serverAchievementData.try_emplace(id);
    if (created) MarkDirty();
    return it->second;
}

// Readers: an achievement never worked on has no entry, and reading it makes none.
bool UserData::HasUnlockedAchievement(const std::string& id) const {
    auto it = _serverAchievementData.find(id);
    return it != _serverAchievementData.end() && it->second.Unlocked;
}

float UserData::AchievementProgress(const std::string& id) const {
    auto it = _serverAchievementData.find(id);
    return it != _serverAchievementData.end() ? it->second.Value : 0.0f;
}

void UserData::UnlockAchievement(const std::string& id) {
    // Set before the reward is given: coins or chips can raise a statistic and come back into
    // AutoUnlockAchievement, which must then find this achievement unlocked.
    GetAchievementProgress(id).Unlocked = true;
    MarkDirty();
    if (const Achievement* record = GameDataManager::GetAchievementById(id))
        GiveReward(record->RewardType, record->RewardValue);
    AddPendingUnlock("achievement", id);
    AppEvent::Instance().UnlockAchievement(id);
}

// ---- collections -----------------------------------------------------------------------

bool UserData::HasUnlockedCollection(const std::string& key) const {
    auto it = _collections.find(key);
    return it != _collections.end() && it->second;
}

void UserData::AutoUnlockCollection() {
    if (!Loaded(GameDataLoadedFlag::CollectionsLoaded)) return;
    for (const auto& [key, collection] : GameDataManager::GetAllCollections()) {
        if (HasUnlockedCollection(key)) continue;
        // An item counts from one copy up. A collection without items passes as complete, since
        // all_of is true for an empty range.
        const bool complete =
            std::all_of(collection->Items.begin(), collection->Items.end(),
                        [this](const auto& item) { return GetItemCount(item.first) >= 1; });
        if (complete) {
            UnlockCollection(key);
            // At most one collection is unlocked per call; another complete one waits for the next
            // call.
            return;
        }
    }
}

void UserData::UnlockCollection(const std::string& key) {
    // Marked before the reward, because a reward given as an item goes through AddItem, which
    // looks for complete collections again and would otherwise meet this one still locked.
    _collections[key] = true;
    if (const Collection* record = GameDataManager::GetCollectionById(key))
        GiveReward(record->RewardType, record->RewardValue);
    AddPendingUnlock("collection", key);
    AppEvent::Instance().CollectionUnlocked(key);
}

int32_t UserData::GetTotalCollectionItems(const std::string& key) const {
    const Collection* collection = GameDataManager::GetCollectionById(key);
    if (!collection) {
        Log::Warning(Tag("Invalid collection: " + key));
        return 0;
    }
    return static_cast<int32_t>(collection->Items.size());
}

int32_t UserData::GetNumCollectionItemsOwned(const std::string& key) const {
    const Collection* collection = GameDataManager::GetCollectionById(key);
    if (!collection) {
        Log::Warning(Tag("Invalid collection: " + key));
        return 0;
    }
    // Counts different items, not copies: five of one item and none of another make 1.
    return static_cast<int32_t>(
        std::count_if(collection->Items.begin(), collection->Items.end(),
                      [this](const auto& item) { return GetItemCount(item.first) >= 1; }));
}

int32_t UserData::GetNumCollectionItemsNeeded(const std::string& key) const {
    const Collection* collection = GameDataManager::GetCollectionById(key);
    if (!collection) {
        Log::Info(Tag("Invalid collection: " + key));
        return 0;
    }
    // Not below 0, since both counts run over the same item list: 6 items with 4 held leave 2.
    return GetTotalCollectionItems(key) - GetNumCollectionItemsOwned(key);
}

std::string UserData::GiveCollectionItem(const std::string& key) {
    const Collection* collection = GameDataManager::GetCollectionById(key);
    if (!collection || collection->Items.empty()) {
        Log::Warning(Tag("Invalid collection: " + key));
        return "";
    }
    std::vector<std::string> missing, all;
    for (const auto& [itemKey, item] : collection->Items) {
        all.push_back(itemKey);
        if (GetItemCount(itemKey) < 1) missing.push_back(itemKey);
    }
    // Items not held yet come first; once the collection is complete any of its items may be drawn
    // as a duplicate. With A held and B and C missing, the draw is between B and C.
    const std::vector<std::string>& pool = missing.empty() ? all : missing;
    // The index must stay below the pool's size, so this relies on Range leaving out its upper
    // bound. The pool is not empty, as an empty collection has returned above.
    const std::string chosen =
        pool[static_cast<size_t>(Random::Range(0, static_cast<int>(pool.size())))];
    // The forced unlock makes a duplicate show up among the pending unlocks as well.
    AddItem(chosen, 1, true);
    // An item alone does not mark the profile; this one is saved at once.
    MarkDirty();
    Save();
    return chosen;
}

// ---- rewards and unlocks -------------------------------------------------------------

void UserData::GiveReward(const std::string& type, int32_t amount) {
    // The names are those of the static data and differ from the item ids: "keys" adds the item
    // "key", "spins" the item "spin". An unknown name is ignored without a log line.
    if (type == "coins") {
        AddCoins(amount);
    } else if (type == "chips") {
        AddChips(amount);
    } else if (type == "powerups") {
        AddPowerups(amount, false);
    } else if (type == "elite_powerups") {
        AddPowerups(amount, true);
    } else if (type == "keys") {
        AddItem("key", amount, false);
    } else if (type == "spins") {
        AddItem("spin", amount, false);
    } else if (type == "time_extenders") {
        AddItem("time_extender", amount, false);
    }
    // "xp", "chests", "none", "collection_item" and any other name give nothing here.
}

void UserData::AddPendingUnlock(const std::string& type, const std::string& id) {
    PendingUnlocks.push_back({type, id});
}

}  // namespace Kestrix
