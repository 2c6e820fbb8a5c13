#pragma once
// UserData: the player's profile — currencies, XP and level, the inventory of
// countable items, statistics, achievement progress, unlocked collections, one-time
// seen flags, named timestamps, the social games, scheduled simulated-opponent
// games and stored gift messages. A persistent object of class "_ZUUserData": the
// server creates it at registration, the session loads it at every login, and
// every later change is written back through the object store.
//
// Stored form: Save() writes the fields into the object's data map under their
// JSON keys (keys it does not know are left as the server sent them); Load() reads
// them back. Times are whole UTC seconds kept as 64-bit integers.
//
// Dirty marks (what makes the next save send the data): statistics, achievement
// progress, AddGame, RepairGames and ResetLastRegenTime mark the profile dirty;
// other changes travel with the next save that follows such a mark. A profile that
// never came from the server (no id) is not saved at all, and one whose last load
// stopped on malformed data is not saved either, so a damaged form never replaces
// the stored one.
//
// Progression (XP and levels, cities, statistics and achievements, collections,
// rewards by name, pending unlocks) lives in UserDataProgression.cpp; power-ups in
// UserDataPowerups.cpp; the stored form in UserDataStore.cpp.
//
// Main thread only. Saves are asynchronous; the next save carries newer values.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/PowerUpType.h"
#include "platform/Event.h"
#include "profile/ObjectBase.h"

namespace Kestrix {

class AppUser;
struct BotGame;  // social/BotGame.h: the profile only keeps the scheduled challenges
class Game;
struct Powerup;

class UserData : public ObjectBase {
  public:
    static constexpr const char* LOG_TAG = "[USER_DATA]";
    static constexpr const char* CLASS_NAME = "_ZUUserData";
    // This build's version number (the upgrade bonus settles against it).
    static constexpr int32_t APP_VERSION = 55;

    struct UserAchievementData {
        bool Unlocked = false;
        float Value = 0;
    };
    struct Unlock {
        std::string Type;  // "level", "achievement", "collection", "item_collected"
        std::string Id;
        friend bool operator==(const Unlock&, const Unlock&) = default;
    };
    struct MessageData {
        std::string Type;
        std::string Message;
        std::string GiftId;
        friend bool operator==(const MessageData&, const MessageData&) = default;
    };
    struct PowerupList {
        int32_t Count = 0;
        std::string Powerup;
    };

    UserData();
    ~UserData() override;

    // Queries ---------------------------------------------------------------------
    int32_t GetCoins() const { return _coins; }
    int32_t GetChips() const { return _chips; }
    int32_t GetLevel() const { return _level; }
    int32_t GetXp() const { return _xp; }
    const std::vector<std::shared_ptr<Game>>& GetGames() const { return _games; }
    bool HasItem(const std::string& id, int32_t quantity = 1) const;
    int32_t GetItemCount(const std::string& id) const;
    const std::map<std::string, int32_t>& Inventory() const { return _inventory; }
    bool HasSeenFlag(const std::string& flag) const;
    const std::vector<std::string>& SeenFlags() const { return _seenFlags; }
    // The named timestamp, 0 when absent.
    int64_t GetTimeStamp(const std::string& name) const;
    const std::map<std::string, int64_t>& Timers() const { return _timers; }
    int32_t GetChipBonusVersion() const { return _chipBonusVersion; }
    bool IsDataLoaded() const { return _dataLoaded; }
    // The last Load stopped on malformed data (its error line says where); such a
    // profile is not saved until a load succeeds.
    bool LoadFailed() const { return _loadFailed; }

    // Currencies and inventory (each raises InventoryChanged) ----------------
    // `_chips += amount`; positive amounts also count in "chips_earned". Pushes the
    // new count to the round's chip counter. Returns the new count.
    int32_t AddChips(int32_t amount);
    // `_coins += amount`; positive amounts also count in "coins_earned".
    int32_t AddCoins(int32_t amount);
    // Adds `quantity` of `id`. A collection item not held before (or any, with
    // `forceUnlock`) adds a pending "item_collected" unlock; then at most one
    // completed collection is unlocked. Returns the new count.
    int32_t AddItem(const std::string& id, int32_t quantity, bool forceUnlock);
    // Subtracts when at least `quantity` is held and returns the new count; else -1.
    int32_t RemoveItem(const std::string& id, int32_t quantity);

    // Social turns: the fee of a paid turn leaves the chips at once but reaches the
    // stored form only once the turn is settled (its score or forfeit stored, or the
    // turn given up before its round). Until then every save carries the chips as they
    // were before the fee, so a turn lost with the process (killed, or closed
    // mid-round) costs nothing at the next start and nothing has to be paid back.
    void HoldTurnFee(int32_t chips);
    // The held fees count as spent from the next save on.
    void SettleTurnFee();
    int32_t HeldTurnFee() const { return _heldTurnFee; }

    // Power-ups ---------------------------------------------------------------
    // Specific power-up items (of every record, or only premium ones) plus the
    // generic "elite_powerup" and, unless onlyElite, "normal_powerup" items.
    int32_t GetNumPowerups(bool onlyElite) const;
    // "weight" for levels up to 6, "weight_2" for 7 to 13, "weight_3" from 14.
    std::string GetPowerupWeightLevel() const;
    // The name of the power-up the meter offers, or "" for none: owned specific
    // power-ups first (weighted by count), else the weight column among the
    // records the generic items can pay for.
    std::string GetRandomPowerup(const std::string& weightLevel);
    // Consumes one power-up for the fired record: its specific item, else a generic
    // one of the record's kind (premium: "elite_powerup", else "normal_powerup").
    void UsePowerup(const Powerup& powerup);
    static PowerUpType GetPowerupEnum(const std::string& name);
    void AddPowerups(int32_t quantity, bool elite);
    // Publishes the normal and elite counts on the application user and saves it.
    void UpdatePowerupCounts();

    // Flags and timestamps --------------------------------------------------
    void SetSeenFlag(const std::string& flag);
    void ResetSeenFlag(const std::string& flag);
    // The timestamp becomes now.
    void ResetTimeStamp(const std::string& name);

    // Free spin ------------------------------------------------------------------
    // `_lastRegenTime` + "regen_seconds" (a never-stamped profile is stamped now first).
    int64_t GetNextRegenTime();
    bool IsRegenReady();
    int64_t GetLastRegenTime();
    void ResetLastRegenTime();
    // One "spin", a new regeneration period and the two slot reminders.
    void ClaimRegenReward();

    // Logins ----------------------------------------------------------------------
    // The first-install items, once per install (seen flag "installed").
    void ConditionallyAddFirstTimeItems();
    // True when this login paid the upgrade bonus.
    bool ConditionallyAwardUpgradeBonus();
    bool IsEligibleForUpgradeBonus() const;

    // Social games --------------------------------------------------------------
    void AddGame(const std::shared_ptr<Game>& game);
    void RemoveGame(const std::shared_ptr<Game>& game);
    void RepairGames();
    static bool NeedsRepairFunc(const std::shared_ptr<Game>& game);
    void UpdateFromMessages(std::function<void()> callback);

    // A new player's profile.
    void SetDefaultData();
    // Pushes the power-up count, chips and coins to the round's header counters.
    void RefreshUI();
    // A random first name, a blank and a random last name from the name lists.
    static std::string GenerateRandomName();

    // Stored form ---------------------------------------------------------------
    void Load(const ValueMap& data) override;
    // Writes every stored field into the data map, then saves through the object
    // store (which sends only when the profile is dirty).
    void Save();
    void Save(SaveCallback callback) override;
    // The stored form of the fields, as Save writes it into the data map.
    ValueMap StoredFields() const;
    // Saves when the fields differ from what the server last had: the changes that travel
    // with the next save (seen flags, inventory, ...) when no save may follow soon, as at
    // a quit, or after a one-time mark the player has met (a hint's dialog, a reminder, a
    // popup), which a killed game must not show again. True when a save was sent.
    bool SaveIfChanged();

    // Progression (UserDataProgression.cpp) ---------------------------------
    // Adds XP under the cap and levels up as far as the new total reaches.
    void AddXp(int32_t amount);
    static int32_t GetMaxXP();
    // The level for an XP total; 0 (after a log line) while the profile is not loaded.
    int32_t DetermineLevelForXp(int32_t xp) const;
    void LevelUp();
    bool HasUnlockedCity(const std::string& name) const;
    int32_t GetUnlockedCityCount() const;
    std::string GetLatestCityUnlocked() const;
    void IncrementStat(const std::string& name, int32_t amount);
    int32_t GetGameStat(const std::string& name) const;
    const std::map<std::string, int32_t>& Stats() const { return _gameStats; }
    void AutoUnlockAchievement(const std::string& gameStat, int32_t newValue);
    UserAchievementData& GetAchievementProgress(const std::string& id);
    bool HasUnlockedAchievement(const std::string& id) const;
    float AchievementProgress(const std::string& id) const;
    void UnlockAchievement(const std::string& id);
    const std::map<std::string, UserAchievementData>& Achievements() const {
        return _serverAchievementData;
    }
    bool HasUnlockedCollection(const std::string& key) const;
    void AutoUnlockCollection();
    void UnlockCollection(const std::string& key);
    const std::map<std::string, bool>& Collections() const { return _collections; }
    int32_t GetTotalCollectionItems(const std::string& key) const;
    int32_t GetNumCollectionItemsOwned(const std::string& key) const;
    int32_t GetNumCollectionItemsNeeded(const std::string& key) const;
    std::string GiveCollectionItem(const std::string& key);
    void GiveReward(const std::string& type, int32_t amount);
    void AddPendingUnlock(const std::string& type, const std::string& id);
    std::vector<Unlock>& GetPendingUnlocks() { return PendingUnlocks; }
    // The display text of a reward (localisation section "items"), or none.
    static std::optional<std::string> GetRewardString(const std::string& type, int32_t amount,
                                                      const std::string& context);

    // Empties the class-level XP cap cache (new game data, a fresh test world).
    static void ResetClassState() { _maxXP = -1; }

    // Link to the application user, set at registration; not stored.
    std::shared_ptr<AppUser> User;
    std::vector<BotGame> BotGames;
    std::vector<MessageData> Gifts;
    std::vector<Unlock> PendingUnlocks;  // not stored
    // Raised after every change of currency or inventory.
    Event<> InventoryChanged;

  private:
    bool LoadFields(const ValueMap& data);
    void WriteStoredFields(ValueMap& data) const;

    int32_t _coins = 0;
    int32_t _chips = 0;
    int32_t _heldTurnFee = 0;  // taken from _chips, not yet from the stored chips
    int32_t _level = 1;
    int32_t _xp = 0;
    int64_t _lastRegenTime = 0;  // 0 = never
    static inline int32_t _maxXP = -1;
    std::map<std::string, UserAchievementData> _serverAchievementData;
    std::map<std::string, int32_t> _gameStats;
    std::map<std::string, bool> _collections;
    std::map<std::string, int32_t> _inventory;
    std::vector<std::shared_ptr<Game>> _games;
    std::vector<std::string> _seenFlags;
    std::map<std::string, int64_t> _timers;
    int32_t _chipBonusVersion = -1;  // -1 = new profile
    // The stored fields as the server last had them (loaded, or acknowledged after a save
    // that sent them): what SaveIfChanged compares with.
    ValueMap _serverFields;
    bool _dataLoaded = false;
    bool _loadFailed = false;
    bool _doubleCoinCheat = false;  // alternation of the "doubleCoinPowerup" switch
};

}  // namespace Kestrix
