// The profile's power-ups: counting, drawing, consuming; and a new player's items.
#include <algorithm>
#include <cmath>

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "profile/AppUser.h"
#include "profile/Preferences.h"
#include "profile/UserData.h"

namespace Kestrix {
namespace {

// Picks a power-up by weighted chance and keeps the stock behind it. The stock has two layers:
// items named after one power-up, and these two general kinds, which UsePowerup spends when the
// named item is not held. A draw removes nothing; the stock shrinks in UsePowerup. Additions and
// uses both end in UpdatePowerupCounts, which copies the totals to the user object.
const char* const NORMAL = "normal_powerup";
const char* const ELITE = "elite_powerup";

struct Entry {
    int32_t weight;
    std::string name;
};

// An unknown column weighs 0, which keeps the power-up out of the eligible list.
float ColumnWeight(const Powerup& record, const std::string& column) {
    if (column == "weight") return record.Weight;
    if (column == "weight_2") return record.Weight2;
    if (column == "weight_3") return record.Weight3;
    return 0;
}

// Each entry wins with its weight's share of the total: r is one of the total's
// whole steps, and the entry whose run of steps holds r is the result.
std::string Draw(const std::vector<Entry>& entries) {
    int64_t total = 0;
    for (auto& e : entries) total += e.weight;
    if (total <= 0) return "";
    int64_t r = static_cast<int64_t>(Random::Value() * static_cast<float>(total));
    // Float rounding can lift the product to the total itself, which lies one step past the last
    // entry.
    r = std::min(r, total - 1);
    for (auto& e : entries) {
        // For weights 2, 1 and 3, r = 2 passes the first entry (2 - 2 = 0) and stops at the second
        // (0 - 1 = -1).
        r -= e.weight;
        if (r < 0) return e.name;
    }
    return entries.back().name;
}

}  // namespace

int32_t UserData::GetNumPowerups(bool onlyElite) const {
    int32_t count = 0;
    for (auto& [name, record] : GameDataManager::GetPowerups()) {
        if (!onlyElite || record->Premium) count += GetItemCount(record->Name);
    }
    count += GetItemCount(ELITE);
    if (!onlyElite) count += GetItemCount(NORMAL);
    return count;
}

std::string UserData::GetPowerupWeightLevel() const {
    if (_level >= 14) return "weight_3";
    if (_level >= 7) return "weight_2";
    return "weight";
}

// Named items take priority: while some are held only they are drawn, weighted by count, so three
// of one and one of another come up 75% and 25% of the time. Otherwise the draw covers power-ups
// whose general kind is held. With neither, the draw gives an empty name.
std::string UserData::GetRandomPowerup(const std::string& weightLevel) {
    std::vector<Entry> owned, eligible;
    const std::string column = weightLevel.empty() ? "weight" : weightLevel;
    const bool normal = HasItem(NORMAL, 1), elite = HasItem(ELITE, 1);
    for (auto& [name, record] : GameDataManager::GetPowerups()) {
        if (const int32_t count = GetItemCount(record->Name); count > 0)
            owned.push_back({count, record->Name});
        // The cast drops fractions, so a weight of 0.5 becomes 0 and is not eligible.
        const auto weight = static_cast<int32_t>(ColumnWeight(*record, column));
        const bool payable = record->Premium ? elite : normal;
        if (payable && weight > 0) eligible.push_back({weight, record->Name});
    }
    std::string result = Draw(owned.empty() ? eligible : owned);
    if (Preferences::GetPref("spotlightPowerup")) return "spotlight";
    if (Preferences::GetPref("doubleCoinPowerup")) {
        // Flips on each call that gets here, so double_coins comes every second time.
        _doubleCoinCheat = !_doubleCoinCheat;
        if (_doubleCoinCheat) return "double_coins";
        if (result == "double_coins" || result == "daub1") return "give_chest";
        if (result == "daub2" || result == "daub3") return "instant_bingo";
    }
    return result;
}

void UserData::UsePowerup(const Powerup& powerup) {
    if (HasItem(powerup.Name, 1)) {
        RemoveItem(powerup.Name, 1);
    } else if (powerup.Premium) {
        // A premium power-up does not fall back to the normal kind.
        if (HasItem(ELITE, 1)) RemoveItem(ELITE, 1);
    } else if (HasItem(NORMAL, 1)) {
        RemoveItem(NORMAL, 1);
    }
    Save();
    UpdatePowerupCounts();
}

PowerUpType UserData::GetPowerupEnum(const std::string& name) {
    auto it = ServerPowerupLookup().find(name);
    if (it != ServerPowerupLookup().end()) return it->second;
    Log::Error("[USER_DATA] Invalid powerup string: " + name);
    return PowerUpType::Daub1;
}

void UserData::AddPowerups(int32_t quantity, bool elite) {
    AddItem(elite ? ELITE : NORMAL, quantity, false);
    UpdatePowerupCounts();
}

void UserData::UpdatePowerupCounts() {
    AppUser* user = User ? User.get() : Global::CurrentAppUser();
    if (!user) return;  // not logged in: nothing to publish on
    const int32_t elite = GetNumPowerups(true);
    // The full count includes the elite one: 9 in total with 2 elite publishes 7 normal.
    user->NumNormalPowerups = GetNumPowerups(false) - elite;
    user->NumElitePowerups = elite;
    user->Save(nullptr);
}

}  // namespace Kestrix
