/*
 * Keeps a player's balances, item counts, seen flags, timers and social games in memory and
 * applies the rules for changing them. Balance and item changes raise InventoryChanged so that
 * listeners can redraw, and chip changes also go straight to a running GameController. Some
 * methods only change fields, while others, such as the regen timer and the upgrade bonus, also
 * start a save. Tuning numbers come from GameDataManager globals, so the game data has to be
 * loaded before methods that read them are used.
 */
#include "profile/UserData.h"

#include <algorithm>

#include "backend/Global.h"
#include "backend/NotificationService.h"
#include "backend/TransactionManager.h"
#include "gamedata/GameDataManager.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/Random.h"
#include "profile/AppUser.h"
#include "round/GameController.h"
#include "social/Game.h"
#include "social/SocialBot.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

int64_t Now() {
    return DateUtil::GetUTCTimeStampInSeconds();
}

void Tagged(LogLevel level, const std::string& message) {
    Log::Write(level, std::string(UserData::LOG_TAG) + " " + message);
}

}  // namespace

UserData::UserData() : ObjectBase(CLASS_NAME) {}
UserData::~UserData() = default;

// ---- queries ---------------------------------------------------------------------

bool UserData::HasItem(const std::string& id, int32_t quantity) const {
    // An entry can stay in the map with a count of 0, so asking for quantity 0 gives true for a
    // used-up item but false for one never held.
    auto it = _inventory.find(id);
    return it != _inventory.end() && it->second >= quantity;
}

int32_t UserData::GetItemCount(const std::string& id) const {
    auto it = _inventory.find(id);
    return it == _inventory.end() ? 0 : it->second;
}

bool UserData::HasSeenFlag(const std::string& flag) const {
    return std::find(_seenFlags.begin(), _seenFlags.end(), flag) != _seenFlags.end();
}

int64_t UserData::GetTimeStamp(const std::string& name) const {
    auto it = _timers.find(name);
    return it == _timers.end() ? 0 : it->second;
}

// ---- currencies and inventory --------------------------------------------------

int32_t UserData::AddChips(int32_t amount) {
    // A negative amount spends chips, and no lower limit is applied here, so a caller checks the
    // balance first. The statistic counts income only: 25 chips with -10 leaves 15 and
    // chips_earned unchanged.
    _chips += amount;
    if (amount > 0) IncrementStat("chips_earned", amount);
    if (GameController* controller = GameController::TryInstance())
        controller->UpdateUI(GameController::ItemCounterSelect::Chips, _chips);
    InventoryChanged.Raise();
    return _chips;
}

// Moves chips from the balance to the hold, so their sum stays the same: with 25 chips and nothing
// held, a fee of 5 gives 20 and 5.
void UserData::HoldTurnFee(int32_t chips) {
    AddChips(-chips);
    _heldTurnFee += chips;
}

// The chips left the balance when the fee was held, so settling just clears the hold. With nothing
// held the object is not marked dirty.
void UserData::SettleTurnFee() {
    if (_heldTurnFee == 0) return;
    _heldTurnFee = 0;
    MarkDirty();
}

int32_t UserData::AddCoins(int32_t amount) {
    _coins += amount;
    if (amount > 0) IncrementStat("coins_earned", amount);
    InventoryChanged.Raise();
    return _coins;
}

int32_t UserData::AddItem(const std::string& id, int32_t quantity, bool forceUnlock) {
    // Must be read before the count is raised below; afterwards a first copy could not be told
    // from a later one.
    const bool heldBefore = GetItemCount(id) > 0;
    const int32_t count = (_inventory[id] += quantity);
    const bool collectionItem = GameDataManager::FindCollectionItem(id) != nullptr;
    if (collectionItem && (!heldBefore || forceUnlock)) AddPendingUnlock("item_collected", id);
    AutoUnlockCollection();
    InventoryChanged.Raise();
    return count;
}

int32_t UserData::RemoveItem(const std::string& id, int32_t quantity) {
    auto it = _inventory.find(id);
    if (it == _inventory.end()) {
        Tagged(LogLevel::Warning, "RemoveItem does not exist: " + id);
        return -1;
    }
    // Too small a stock takes nothing: asking for 5 of 3 returns -1 and leaves 3. Taking 3 of 3
    // returns 0, which is a success, so callers test for -1 and not for 0.
    if (it->second < quantity) return -1;
    it->second -= quantity;
    InventoryChanged.Raise();
    return it->second;
}

// ---- flags and timestamps -------------------------------------------------------

void UserData::SetSeenFlag(const std::string& flag) {
    if (!HasSeenFlag(flag)) _seenFlags.push_back(flag);
}

void UserData::ResetSeenFlag(const std::string& flag) {
    std::erase(_seenFlags, flag);
}

void UserData::ResetTimeStamp(const std::string& name) {
    _timers[name] = Now();
}

// ---- free spin ------------------------------------------------------------------

int64_t UserData::GetLastRegenTime() {
    // Zero means the timer has never started. This getter then starts it and saves, so the first
    // query begins a full wait.
    if (_lastRegenTime == 0) ResetLastRegenTime();
    return _lastRegenTime;
}

int64_t UserData::GetNextRegenTime() {
    return GetLastRegenTime() + GameDataManager::GetGlobal<int64_t>("regen_seconds");
}

bool UserData::IsRegenReady() {
    return GetNextRegenTime() <= Now();
}

void UserData::ResetLastRegenTime() {
    _lastRegenTime = Now();
    MarkDirty();
    Save();
}

// Readiness is not tested here, so a caller asks IsRegenReady first. The spin is added before the
// timer reset because that reset starts the save.
void UserData::ClaimRegenReward() {
    AddItem("spin", 1, false);
    ResetLastRegenTime();
    // The reminders: when the next free spin is ready, and three hours after that.
    const int64_t ready = GetNextRegenTime();
    NotificationService& notifications = NotificationService::Instance();
    // With regen_seconds at 3600 and a claim at 1000, the reminders fall at 4600 and 15400.
    notifications.ScheduleMessageAt("slots_ready_notif", Localization::Get("notif", "times_up"),
                                    ready);
    notifications.ScheduleMessageAt("slots_ready_notif_3", Localization::Get("notif", "times_up_2"),
                                    ready + 10800);
}

// ---- logins -------------------------------------------------------------------------

void UserData::ConditionallyAddFirstTimeItems() {
    if (HasSeenFlag("installed")) return;
    AddItem("normal_powerup", GameDataManager::GetGlobal<int32_t>("starting_powerups"), false);
    AddItem("elite_powerup", GameDataManager::GetGlobal<int32_t>("starting_elite_powerups"), false);
    UpdatePowerupCounts();
    AddItem("time_extender", GameDataManager::GetGlobal<int32_t>("starting_time_extenders"), false);
    SetSeenFlag("installed");
}

bool UserData::ConditionallyAwardUpgradeBonus() {
    // The value -1, set for a new player, records the current version without paying, so a fresh
    // profile gets no upgrade bonus.
    if (_chipBonusVersion == -1) {
        _chipBonusVersion = APP_VERSION;
        Save();
        return false;
    }
    // Skipped versions pay once: going from 3 to 5 gives one bonus and stores 5, and the next call
    // returns false.
    if (_chipBonusVersion < APP_VERSION) {
        _chipBonusVersion = APP_VERSION;
        AddChips(GameDataManager::GetGlobal<int32_t>("upgrade_chip_bonus"));
        Save();
        return true;
    }
    return false;
}

// The default is APP_VERSION itself, so a missing global compares as equal and gives false.
bool UserData::IsEligibleForUpgradeBonus() const {
    // The desktop build publishes under the Android version's global.
    return GameDataManager::GetGlobal<int32_t>("current_app_version_android", APP_VERSION) >
           APP_VERSION;
}

// ---- social games ------------------------------------------------------------------

void UserData::AddGame(const std::shared_ptr<Game>& game) {
    if (!game) return;
    // Compares pointers, not ids; this works because the identity cache keeps one client object
    // per server object.
    if (std::find(_games.begin(), _games.end(), game) == _games.end()) _games.push_back(game);
    MarkDirty();
}

void UserData::RemoveGame(const std::shared_ptr<Game>& game) {
    std::erase(_games, game);
}

bool UserData::NeedsRepairFunc(const std::shared_ptr<Game>& game) {
    // The null test comes first because the later tests call into the game. A game without an id
    // counts as invalid too.
    return !game || !game->IsValid() || !game->ArePlayersValid() || game->IsReference();
}

void UserData::RepairGames() {
    if (std::none_of(_games.begin(), _games.end(), NeedsRepairFunc)) return;
    std::vector<std::shared_ptr<Game>> kept;
    for (auto& game : _games) {
        if (NeedsRepairFunc(game)) {
            Tagged(LogLevel::Info, "Removing invalid game from games array");
        } else {
            kept.push_back(game);
        }
    }
    _games = std::move(kept);
    // Read before MarkDirty, which would make it true every time. An object that was already dirty
    // starts no save here; the removal goes out with a later one.
    const bool wasDirty = IsDirty();
    MarkDirty();
    if (!wasDirty) Save();
}

void UserData::UpdateFromMessages(std::function<void()> callback) {
    SocialBot::ConditionallyCreateGames();
    // Playing a turn must not add to or remove from _games, since that would invalidate this
    // loop's iterators. References are skipped because reading their data throws.
    for (auto& game : _games) {
        if (game && !game->IsReference()) SocialBot::ConditionallyPlayTurn(game);
    }
    const AppUser* user = User ? User.get() : Global::CurrentAppUser();
    ValueMap params;
    params.Set("id", user && user->Id ? Value(*user->Id) : Value());
    // The lambda does not capture this object, so the answer may arrive after it is gone. The
    // callback runs for an error answer as well, and the count serves the log line alone.
    TransactionManager::Instance().Request(
        TransServiceType::MessageGet, std::move(params),
        [callback = std::move(callback)](TransactionResponse response) {
            size_t count = 0;
            if (response.Data) {
                if (const Value* messages = response.Data->Find("messages")) {
                    if (const ValueMap* map = messages->TryMap()) count = map->size();
                }
            }
            const bool success = response.Data.has_value() && !response.Error.IsError();
            Log::Write(LogLevel::Info, "<color=#ff8855>GetMessage returned " +
                                           std::string(success ? "True" : "False") + " " +
                                           std::to_string(count) + " " + response.Error.Message +
                                           "</color>");
            if (callback) callback();
        });
}

// ---- a new player ------------------------------------------------------------------

void UserData::SetDefaultData() {
    // Balances are set directly, not through AddChips or AddCoins, so the starting amounts do not
    // count as earned.
    _coins = 100;
    _chips = 25;
    _level = 1;
    _xp = 0;
    _gameStats.clear();
    _serverAchievementData.clear();
    _collections.clear();
    _inventory.clear();
    _games.clear();
    BotGames.clear();
    Gifts.clear();
    // This also drops the "installed" flag, so ConditionallyAddFirstTimeItems will grant its items
    // again.
    _seenFlags.clear();
    _timers.clear();
    // Starting from now, not 0, makes the first free spin wait a full period and spares
    // GetLastRegenTime its own reset and save.
    _lastRegenTime = Now();
    _inventory["key"] = GameDataManager::GetGlobal<int32_t>("starting_keys", 0);
    _chipBonusVersion = -1;
    InventoryChanged.Raise();
}

void UserData::RefreshUI() {
    GameController* controller = GameController::TryInstance();
    // Until the data is loaded, the counters are left alone rather than shown with values that are
    // not the player's.
    if (!controller || !_dataLoaded) return;
    controller->UpdateUI(GameController::ItemCounterSelect::Powers, GetNumPowerups(false));
    controller->UpdateUI(GameController::ItemCounterSelect::Chips, _chips);
    controller->UpdateUI(GameController::ItemCounterSelect::Coins, _coins);
}

std::string UserData::GenerateRandomName() {
    auto pick = [](const auto& records) -> std::string {
        if (records.empty()) return "";
        // The upper bound must be exclusive: with 3 records the index may be 0 to 2, as 3 would
        // reach end(). Empty records give an empty part, but the joining space remains.
        const int32_t index = Random::Range(0, static_cast<int32_t>(records.size()));
        auto it = records.begin();
        std::advance(it, index);
        return it->second->Name;
    };
    return pick(GameDataManager::GetFirstNames()) + " " + pick(GameDataManager::GetLastNames());
}

// ---- rewards' texts -------------------------------------------------------------------

std::optional<std::string> UserData::GetRewardString(const std::string& type, int32_t amount,
                                                     const std::string& context) {
    // Without any texts the key itself is returned, so a reward still shows something; a key
    // missing from loaded texts gives none instead.
    const Localization* texts = Localization::TryInstance();
    if (!texts) {
        Log::Once(LogLevel::Warning, "reward-texts-unavailable",
                  std::string(LOG_TAG) + " Texts are not available; rewards show their keys");
        return type;
    }
    const std::string text = texts->GetString("items", type);
    if (text.empty() || text == Localization::INVALID) {
        Tagged(LogLevel::Error, "Error getting reward string: " + type);
        return std::nullopt;
    }
    auto replace = [](std::string s, const std::string& what, const std::string& with) {
        // The search resumes after the inserted text, so a replacement that contains the
        // placeholder cannot loop forever. Putting "25" into "{count} chips" continues at position
        // 2.
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
            s.replace(at, what.size(), with);
        return s;
    };
    std::string result = replace(text, "{count}", Localization::FormatNumber(amount));
    // With an empty context, a {context} mark stays in the text as it is.
    if (!context.empty()) result = replace(result, "{context}", context);
    return result;
}

namespace {
// Constructing this constant registers the reset function during static initialization, so nothing
// has to call it by name.
const ProcessState::Registration registration{"UserData", ProcessState::RANK_PROFILE + 2,
                                              &UserData::ResetClassState};
}  // namespace

}  // namespace Kestrix
