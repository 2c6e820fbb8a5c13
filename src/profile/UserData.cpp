#include "profile/UserData.h"

#include <algorithm>

#include "platform/Log.h"

namespace Kestrix {

int32_t UserData::AddXp(int32_t amount) {
    _xp += amount;
    return _xp;
}

int32_t UserData::AddCoins(int32_t amount) {
    _coins += amount;
    if (amount > 0) IncrementStat("coins_earned", amount);
    InventoryChanged.Raise();
    return _coins;
}

int32_t UserData::AddChips(int32_t amount) {
    _chips += amount;
    if (amount > 0) IncrementStat("chips_earned", amount);
    InventoryChanged.Raise();
    return _chips;
}

bool UserData::HasItem(const std::string& id, int32_t quantity) const {
    return GetItemCount(id) >= quantity && _inventory.contains(id);
}

int32_t UserData::GetItemCount(const std::string& id) const {
    auto it = _inventory.find(id);
    return it == _inventory.end() ? 0 : it->second;
}

int32_t UserData::AddItem(const std::string& id, int32_t quantity, bool /*forceUnlock*/) {
    const int32_t count = (_inventory[id] += quantity);
    InventoryChanged.Raise();
    return count;
}

int32_t UserData::RemoveItem(const std::string& id, int32_t quantity) {
    auto it = _inventory.find(id);
    if (it == _inventory.end()) {
        Log::Warning("[USER_DATA] RemoveItem does not exist: " + id);
        return -1;
    }
    if (it->second < quantity) return -1;
    it->second -= quantity;
    InventoryChanged.Raise();
    return it->second;
}

void UserData::IncrementStat(const std::string& name, int32_t amount) {
    _gameStats[name] += amount;
}

int32_t UserData::GetStat(const std::string& name) const {
    auto it = _gameStats.find(name);
    return it == _gameStats.end() ? 0 : it->second;
}

bool UserData::HasSeenFlag(const std::string& flag) const {
    return std::find(_seenFlags.begin(), _seenFlags.end(), flag) != _seenFlags.end();
}

void UserData::SetSeenFlag(const std::string& flag) {
    if (!HasSeenFlag(flag)) _seenFlags.push_back(flag);
}

void UserData::ResetSeenFlag(const std::string& flag) {
    std::erase(_seenFlags, flag);
}

}  // namespace Kestrix
