// The profile's stored form: Load reads the data map the server sent, Save writes
// the fields back into it.
//
// Reading: a member of the wrong kind where a map or a list belongs ends the load
// with its error line (what was read before stays, and the profile is not saved
// until a later load succeeds). A single value that cannot be read — a text where a
// count belongs, a number beyond 32 bits, a negative count — is skipped with a
// warning and the field keeps its value, so one bad entry costs only itself.
// Times ("lastRegenTime", "timers") are read as 64-bit integers.
#include <algorithm>
#include <limits>

#include "platform/Log.h"
#include "profile/UserData.h"
#include "social/Game.h"

namespace Kestrix {
namespace {

std::string Tag(const std::string& message) {
    return std::string(UserData::LOG_TAG) + " " + message;
}

// Logs the failure line of a member of the wrong kind; false so the load stops.
bool WrongKind(const std::string& line, const Value& value) {
    Log::Error(line + value.KindName());
    return false;
}

void SkipEntry(const std::string& member, const std::string& key, const Value& value) {
    Log::Warning(Tag("Skipping " + member + " entry '" + key + "': " + value.KindName() +
                     " is not a usable value"));
}

// A count read as a 32-bit integer from 0 up.
std::optional<int32_t> Count(const Value& value) {
    // A bool is turned away before the conversion, so a stored true cannot pass as the count 1. An
    // empty result makes the caller skip the entry.
    auto count = value.IsBool() ? std::nullopt : ConvertValue<int32_t>(value);
    if (count && *count < 0) return std::nullopt;
    return count;
}

// A UTC time in whole seconds, from 0 up.
std::optional<int64_t> Time(const Value& value) {
    auto time = value.IsBool() ? std::nullopt : ConvertValue<int64_t>(value);
    if (time && *time < 0) return std::nullopt;
    return time;
}

// Fills one map field from the member `key`. A missing member leaves the field as it was and
// counts as success; a member that is not a map returns false and also leaves the field alone.
// Otherwise the stored map replaces the field rather than merging with it: {"a": 5, "b": -1} read
// with Count leaves just "a", with a warning for "b".
template <class T, class Read>
bool ReadMap(const ValueMap& data, const char* key, const char* errorLine,
             std::map<std::string, T>& out, Read read) {
    const Value* member = data.Find(key);
    if (!member) return true;
    const ValueMap* map = member->TryMap();
    if (!map) return WrongKind(errorLine, *member);
    // Cleared after the kind check, so a malformed member does not wipe what the profile holds.
    out.clear();
    for (const auto& [name, value] : *map) {
        if (auto v = read(value)) {
            out[name] = *v;
        } else {
            SkipEntry(key, name, value);
        }
    }
    return true;
}

// Null both for a missing key and for a value that is not a text; nothing is converted.
const std::string* TextOf(const ValueMap& map, const char* key) {
    const Value* value = map.Find(key);
    return value ? value->TryText() : nullptr;
}

}  // namespace

void UserData::Load(const ValueMap& data) {
    // Members missing from the data keep their field, so until a load has succeeded the fields
    // start from a new player's values. Later loads start from the current ones.
    if (!_dataLoaded) SetDefaultData();
    // Each load sets the mark afresh, so one good load makes the profile savable again. After a
    // failed one the method leaves before the loaded mark, the snapshot and the event.
    _loadFailed = !LoadFields(data);
    if (_loadFailed) return;
    // The stored chips are those before a fee still held: it stays taken.
    _chips = std::max(0, _chips - _heldTurnFee);
    _dataLoaded = true;
    // Taken from the fields, not from `data`, so that SaveIfChanged compares like with like: keys
    // this class does not know, skipped entries and filled-in defaults are no difference. It comes
    // after the fee is taken off, and WriteStoredFields adds the fee back: 500 stored with 100
    // held gives 400 chips here and 500 in the snapshot.
    _serverFields = StoredFields();
    Log::Info(Tag("User Data loaded: _coins " + std::to_string(_coins) + " _chips " +
                  std::to_string(_chips) + " _xp " + std::to_string(_xp) + " ") +
              "_level " + std::to_string(_level) + "\n");
    // Raised last, so listeners see the finished profile.
    InventoryChanged.Raise();
}

// Reads straight into the fields, member by member, and returns false at the first one of the
// wrong kind. Members after that point are not read, and those before it keep their new values,
// which is why Save refuses while _loadFailed is set.
bool UserData::LoadFields(const ValueMap& data) {
    // Scalars: a value that does not read keeps the field.
    struct Scalar {
        const char* key;
        int32_t* field;
        // The lowest value accepted. The level starts at 1, so a stored 0 is skipped, while
        // chipBonusVersion may be -1, its mark for a new profile.
        int32_t minimum;
    };
    for (const Scalar& s :
         {Scalar{"xp", &_xp, 0}, Scalar{"coins", &_coins, 0}, Scalar{"chips", &_chips, 0},
          Scalar{"level", &_level, 1}, Scalar{"chipBonusVersion", &_chipBonusVersion, -1}}) {
        const Value* value = data.Find(s.key);
        if (!value) continue;
        auto number = value->IsBool() ? std::nullopt : ConvertValue<int32_t>(*value);
        if (number && *number >= s.minimum) {
            *s.field = *number;
        } else {
            SkipEntry("profile", s.key, *value);
        }
    }
    if (const Value* value = data.Find("lastRegenTime")) {
        if (auto time = Time(*value)) {
            _lastRegenTime = *time;
        } else {
            SkipEntry("profile", "lastRegenTime", *value);
        }
    }

    if (!ReadMap(data, "gamestats", "[USER_DATA] Error invalid Game Stats data type: ", _gameStats,
                 Count))
        return false;
    if (!ReadMap(data, "achievements",
                 "[USER_DATA] Error invalid Achievements data type: ", _serverAchievementData,
                 [](const Value& value) -> std::optional<UserAchievementData> {
                     // An entry that is not a map is skipped with a warning. Inside a map, a
                     // missing or unreadable member quietly becomes locked or 0, and the entry is
                     // kept.
                     const ValueMap* entry = value.TryMap();
                     if (!entry) return std::nullopt;
                     UserAchievementData progress;
                     if (const Value* u = entry->Find("unlocked"))
                         progress.Unlocked = ConvertValue<bool>(*u).value_or(false);
                     if (const Value* v = entry->Find("value"))
                         progress.Value = ConvertValue<float>(*v).value_or(0);
                     return progress;
                 }))
        return false;
    if (!ReadMap(data, "collections", "[USER_DATA] Error invalid Collection data type: ",
                 _collections, [](const Value& value) { return ConvertValue<bool>(value); }))
        return false;
    if (!ReadMap(data, "inventory", "[USER_DATA] Error invalid Inventory data type: ", _inventory,
                 Count))
        return false;
    if (!ReadMap(data, "timers", "[USER_DATA] Error invalid Data Timers data type: ", _timers,
                 Time))
        return false;

    if (const Value* member = data.Find("games")) {
        const ValueList* list = member->TryList();
        if (!list) return WrongKind(Tag("Invalid Game Data type: "), *member);
        _games.clear();
        for (const Value& element : *list) {
            // The cast gives null for an object of another class as well as for a value that holds
            // no object.
            auto game = std::dynamic_pointer_cast<Game>(element.TryObjectPtr());
            if (!game) continue;  // plain maps and nulls are not games
            // A reference is an object whose data has not been fetched. It goes into the list like
            // the others; no callback is passed, so the load does not act on the outcome of the
            // fetch.
            if (game->IsReference()) game->FetchIfNeeded(nullptr);
            _games.push_back(std::move(game));
        }
    }
    if (const Value* member = data.Find("botGames")) {
        const ValueList* list = member->TryList();
        if (!list) return WrongKind(Tag("Invalid Bot Game Data type: "), *member);
        // Collected in a local list and moved over at the end: unlike in the other lists, one bad
        // element here fails the whole load, and BotGames then keeps its former content.
        std::vector<BotGame> games;
        for (const Value& element : *list) {
            const ValueMap* map = element.TryMap();
            if (!map) {
                return WrongKind(
                    std::string("[USER_DATA] Error invalid Game, Dictionary<string, ") +
                        "object> expected: ",
                    element);
            }
            games.push_back(BotGame(*map));
        }
        BotGames = std::move(games);
    }
    if (const Value* member = data.Find("gifts")) {
        const ValueList* list = member->TryList();
        if (!list) return WrongKind("[USER_DATA] Error invalid Gifts data type: ", *member);
        Gifts.clear();
        for (const Value& element : *list) {
            const ValueMap* map = element.TryMap();
            // An element that is not a map is passed over without ending the load. A gift with a
            // missing or non-text member is kept, with that member empty.
            if (!map) continue;
            MessageData gift;
            if (const std::string* t = TextOf(*map, "type")) gift.Type = *t;
            if (const std::string* m = TextOf(*map, "message")) gift.Message = *m;
            if (const std::string* g = TextOf(*map, "giftId")) gift.GiftId = *g;
            Gifts.push_back(std::move(gift));
        }
    }
    if (const Value* member = data.Find("seenFlags")) {
        const ValueList* list = member->TryList();
        if (!list) return WrongKind("[USER_DATA] Error invalid Seen Flags data type: ", *member);
        _seenFlags.clear();
        for (const Value& element : *list) {
            // Null is turned away before the conversion so that it cannot become a flag. A flag
            // HasSeenFlag already reports is not added a second time.
            auto text = element.IsNull() ? std::nullopt : ConvertValue<std::string>(element);
            if (text && !HasSeenFlag(*text)) _seenFlags.push_back(*text);
        }
    }
    return true;
}

// Sets each stored key whole, in the form LoadFields reads. Maps and lists are built anew, so an
// item or game removed from the profile also leaves the stored form, while keys not named here
// stay in `data` untouched. A new stored field needs its line both here and in LoadFields.
void UserData::WriteStoredFields(ValueMap& data) const {
    data.Set("xp", _xp);
    data.Set("coins", _coins);
    // A fee still held is added back: 400 chips with 100 held are stored as 500, until
    // SettleTurnFee lets the fee count as spent.
    data.Set("chips", _chips + _heldTurnFee);
    data.Set("level", _level);
    data.Set("lastRegenTime", _lastRegenTime);
    data.Set("chipBonusVersion", _chipBonusVersion);
    // Turns a map field of plain values into a Value; the same lambda serves counts, bools and
    // 64-bit times.
    auto mapOf = [](const auto& fields) {
        ValueMap out;
        for (const auto& [key, value] : fields) out.Set(key, Value(value));
        return Value(std::move(out));
    };
    data.Set("gamestats", mapOf(_gameStats));
    data.Set("collections", mapOf(_collections));
    data.Set("inventory", mapOf(_inventory));
    ValueList flags(_seenFlags.begin(), _seenFlags.end());
    data.Set("seenFlags", Value(std::move(flags)));
    data.Set("timers", mapOf(_timers));
    ValueMap achievements;
    for (const auto& [id, progress] : _serverAchievementData) {
        ValueMap entry;
        entry.Set("unlocked", progress.Unlocked);
        entry.Set("value", progress.Value);
        achievements.Set(id, Value(std::move(entry)));
    }
    data.Set("achievements", Value(std::move(achievements)));
    ValueList games;
    for (const auto& game : _games) {
        // Empty pointers and games that are not valid are left out of the stored list, though they
        // stay in _games.
        if (game && game->IsValid()) games.push_back(Value(game->ToJSON()));
    }
    data.Set("games", Value(std::move(games)));
    ValueList botGames;
    for (const BotGame& game : BotGames) botGames.push_back(Value(game.SaveToDictionary()));
    data.Set("botGames", Value(std::move(botGames)));
    ValueList gifts;
    for (const MessageData& gift : Gifts) {
        ValueMap entry;
        entry.Set("type", gift.Type);
        entry.Set("message", gift.Message);
        entry.Set("giftId", gift.GiftId);
        gifts.push_back(Value(std::move(entry)));
    }
    data.Set("gifts", Value(std::move(gifts)));
}

// Starts from an empty map, so the result holds this class's own keys and nothing else. Two
// results can therefore be compared directly to find a change.
ValueMap UserData::StoredFields() const {
    ValueMap data;
    WriteStoredFields(data);
    return data;
}

void UserData::Save() {
    Save(nullptr);
}

// The three refusals stand before WriteStoredFields, so a refused save leaves the data map as it
// was. Each one still runs the callback, at once, with false and a default Error, so a waiting
// caller is answered.
void UserData::Save(SaveCallback callback) {
    if (!IsValid()) {
        // The empty profile of a process that has not logged in: nothing to save into.
        Log::Once(LogLevel::Debug, "profile-not-logged-in",
                  Tag("The profile is not a server object yet; it is kept in memory only"));
        if (callback) callback(false, Error());
        return;
    }
    if (_loadFailed) {
        Log::Error(Tag("The stored profile did not load whole; it is not saved over"));
        if (callback) callback(false, Error());
        return;
    }
    if (IsReference()) {
        Log::Error(Tag("The profile has not been fetched; it is not saved"));
        if (callback) callback(false, Error());
        return;
    }
    // Done before the dirty test, so the data map holds the current fields even when this call
    // sends nothing.
    WriteStoredFields(ObjectData);
    // A changed access list is reason enough to send, even with no dirty mark on the profile.
    // Without either, _serverFields must stay as it is, so the caller's callback is handed on
    // unwrapped.
    if (!IsDirty() && !AccessControlList.Dirty) {
        // Nothing is sent: the fields wait in the data map for the next dirty save.
        ObjectBase::Save(std::move(callback));
        return;
    }
    // The answer may come after the profile is gone. The weak pointer does not keep it alive, and
    // the callback below then skips the snapshot but still answers the caller.
    std::weak_ptr<ObjectBase> weak = weak_from_this();
    // The fields are copied now, not when the answer arrives. A seen flag set while the save is
    // under way is missing from `sent`, so SaveIfChanged still finds a difference afterwards and
    // sends it.
    ObjectBase::Save([weak, sent = StoredFields(), callback = std::move(callback)](
                         bool succeeded, const Error& error) {
        auto self = std::static_pointer_cast<UserData>(weak.lock());
        // Moved forward on success alone; after a failed save the comparison still runs against
        // the last state the server acknowledged.
        if (succeeded && self) self->_serverFields = sent;
        if (callback) callback(succeeded, error);
    });
}

bool UserData::SaveIfChanged() {
    // The same three conditions under which Save refuses, tested first so that true is not
    // returned for a save that would be turned away, and so that the profile is not marked dirty
    // for it.
    if (!IsValid() || _loadFailed || IsReference()) return false;
    // A dirty profile is sent even when its stored fields match the snapshot.
    if (StoredFields() == _serverFields && !IsDirty()) return false;
    // Needed because Save sends nothing without a dirty mark, and changes such as seen flags or
    // items do not set one.
    MarkDirty();
    Save();
    // Says that the save was started, not that the server took it. Until the answer arrives
    // _serverFields is unchanged, so a second call in between sends again.
    return true;
}

}  // namespace Kestrix
