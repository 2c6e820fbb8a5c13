#pragma once
// UserData: the player's profile — currencies, XP, inventory, statistics and the
// one-time seen flags.
//
// This holds the profile's state in memory with the operations a round uses.
// Levels, unlocks, achievements and persistence on the backend build on it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "round/PowerUpType.h"

namespace Kestrix {

class UserData {
  public:
    static constexpr const char* LOG_TAG = "USER_DATA";

    int32_t GetCoins() const { return _coins; }
    int32_t GetChips() const { return _chips; }
    int32_t GetLevel() const { return _level; }
    int32_t GetXp() const { return _xp; }

    // Adds XP; returns the new total.
    int32_t AddXp(int32_t amount);
    // `_coins += amount`; positive amounts also count in "coins_earned".
    int32_t AddCoins(int32_t amount);
    // `_chips += amount`; positive amounts also count in "chips_earned".
    int32_t AddChips(int32_t amount);

    bool HasItem(const std::string& id, int32_t quantity = 1) const;
    int32_t GetItemCount(const std::string& id) const;
    // Adds `quantity` of `id`; returns the new count.
    int32_t AddItem(const std::string& id, int32_t quantity, bool forceUnlock);
    // Subtracts when at least `quantity` is held and returns the new count; else -1.
    int32_t RemoveItem(const std::string& id, int32_t quantity);
    const std::map<std::string, int32_t>& Inventory() const { return _inventory; }

    void IncrementStat(const std::string& name, int32_t amount);
    int32_t GetStat(const std::string& name) const;
    const std::map<std::string, int32_t>& Stats() const { return _gameStats; }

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
    // Consumes one power-up for a fired record: its specific item, else a generic one.
    void UsePowerup(const std::string& powerupName);
    static PowerUpType GetPowerupEnum(const std::string& name);
    void AddPowerups(int32_t quantity, bool elite);
    void UpdatePowerupCounts();

    // A new player's profile.
    void SetDefaultData();
    // The first-install items, once per install (seen flag "installed").
    void ConditionallyAddFirstTimeItems();
    // Persists the profile; false while it has no backend object to save into.
    bool Save();

    bool HasSeenFlag(const std::string& flag) const;
    void SetSeenFlag(const std::string& flag);
    void ResetSeenFlag(const std::string& flag);

    // Raised after every change of currency or inventory.
    Event<> InventoryChanged;

  private:
    int32_t _coins = 0;
    int32_t _chips = 0;
    int32_t _level = 1;
    int32_t _xp = 0;
    std::map<std::string, int32_t> _gameStats;
    std::map<std::string, int32_t> _inventory;
    std::vector<std::string> _seenFlags;
    bool _doubleCoinCheat = false;  // alternation of the "doubleCoinPowerup" switch
};

}  // namespace Kestrix
