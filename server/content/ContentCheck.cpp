/*
 * Checks a parsed content object against the fixed tables below and returns the faults as a list,
 * so one run reports many mistakes instead of stopping at the first. CheckContent builds a Checker
 * and calls Run, which tests field kinds against Schemas() and then compares records with one
 * another. These later checks read fields through lenient helpers with defaults, because
 * CheckFields has by then reported what is missing or mistyped. The city check must precede those
 * of collections and levels, which use the keys and highest level it stores. ReadContentFile is
 * separate and throws on failure.
 */
#include "server/content/ContentCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Kestrix::Server {
namespace {

// Kinds are looser than JSON's own types in places: Real takes integers too, and Bool takes
// integers and the texts "true" and "false". HasKind holds the exact rule.
enum class Kind { Text, Int, Real, Bool };

struct Field {
    const char* name;
    Kind kind;
    bool optional = false;
};

// Lists the fields that are looked at; a record may carry further ones, which CheckFields passes
// over without a report.
struct DataSetSchema {
    const char* name;
    std::vector<Field> fields;
};

const std::vector<Field> ACHIEVEMENT_FIELDS{
    {"description", Kind::Text},  {"friendly_name", Kind::Text}, {"game_stat", Kind::Text},
    {"icon", Kind::Text},         {"icon_new", Kind::Text},      {"id", Kind::Text},
    {"loc_key", Kind::Text},      {"reward_type", Kind::Text},   {"reward_value", Kind::Int},
    {"value_required", Kind::Int}};
const std::vector<Field> CITY_FIELDS{
    {"asset_version", Kind::Int, true}, {"card_cost", Kind::Int},
    {"cards_number", Kind::Int},        {"city", Kind::Text},
    {"description", Kind::Text},        {"friendly_name", Kind::Text},
    {"image_prefix", Kind::Text},       {"level_needed", Kind::Int},
    {"music", Kind::Text, true},        {"active", Kind::Int, true},
    {"min_version", Kind::Int, true}};
const std::vector<Field> COLLECTION_FIELDS{{"description", Kind::Text},
                                           {"friendly_name", Kind::Text},
                                           {"id", Kind::Text},
                                           {"reward_type", Kind::Text},
                                           {"reward_value", Kind::Int}};
const std::vector<Field> NAME_FIELDS{{"id", Kind::Text}, {"name", Kind::Text}};
// Appended with Join to the field lists of ChestItems, Powerups and SlotMachine. Kind::Real lets a
// weight be written as 5 or 0.5; CheckWeights rejects negative ones.
const std::vector<Field> WEIGHT_FIELDS{
    {"weight", Kind::Real}, {"weight_2", Kind::Real}, {"weight_3", Kind::Real}};

std::vector<Field> Join(std::vector<Field> a, const std::vector<Field>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The data sets in the order the game's loader parses them.
const std::vector<DataSetSchema>& Schemas() {
    // Built on the first call and kept, so the returned reference stays valid. A set added here is
    // checked for presence and fields at once, but rules between records need a check method of
    // their own.
    static const std::vector<DataSetSchema> schemas{
        {"Achievements", ACHIEVEMENT_FIELDS},
        {"Achievements2", ACHIEVEMENT_FIELDS},
        {"ChestItems",
         Join({{"id", Kind::Text}, {"reward_type", Kind::Text}, {"reward_value", Kind::Int}},
              WEIGHT_FIELDS)},
        {"Cities", CITY_FIELDS},
        {"CitiesNew", CITY_FIELDS},
        {"Collections", COLLECTION_FIELDS},
        {"CollectionsNew", COLLECTION_FIELDS},
        {"CollectionItems",
         {{"collection_id", Kind::Text},
          {"friendly_name", Kind::Text},
          {"id", Kind::Text},
          {"image", Kind::Text},
          {"in_chest", Kind::Bool},
          {"index", Kind::Int}}},
        {"FirstNames", NAME_FIELDS},
        {"Gifts",
         {{"friendly_name", Kind::Text},
          {"id", Kind::Text},
          {"image", Kind::Text},
          {"reward_type", Kind::Text},
          {"reward_value", Kind::Int}}},
        {"LastNames", NAME_FIELDS},
        {"Levels",
         {{"level", Kind::Int},
          {"reward_type", Kind::Text},
          {"reward_value", Kind::Int},
          {"xp_delta", Kind::Int},
          {"xp_required", Kind::Int}}},
        {"PowerupWeights",
         {{"min_cards", Kind::Int},
          {"weight_2_threshold", Kind::Real},
          {"weight_3_threshold", Kind::Real},
          {"max_cards", Kind::Int}}},
        {"Powerups", Join({{"description", Kind::Text},
                           {"duration", Kind::Real, true},
                           {"friendly_name", Kind::Text},
                           {"icon", Kind::Text},
                           {"name", Kind::Text},
                           {"premium", Kind::Bool}},
                          WEIGHT_FIELDS)},
        {"SlotMachine", Join({{"id", Kind::Text},
                              {"reward_type", Kind::Text},
                              {"reward_value", Kind::Int},
                              {"spin_again", Kind::Bool},
                              {"symbol", Kind::Text}},
                             WEIGHT_FIELDS)},
        {"SocialBotDetails", {{"id", Kind::Text}, {"name", Kind::Text}, {"url", Kind::Text}}},
        {"Store",
         {{"amount", Kind::Int},
          {"category", Kind::Text},
          {"currency", Kind::Text},
          {"currency_amount", Kind::Int, true},
          {"cost", Kind::Real, true},
          {"display_name", Kind::Text},
          {"image", Kind::Text},
          {"item", Kind::Text},
          {"store_category", Kind::Text}}},
    };
    return schemas;
}

// "collection_item" is not in this list because CheckRewardType accepts it for ChestItems alone;
// adding it here would allow it in Gifts, Levels and the other sets too.
const std::set<std::string> REWARD_TYPES{"xp",   "coins",  "powerups", "elite_powerups", "chips",
                                         "keys", "chests", "spins",    "time_extenders", "none"};
// Read in both directions by CheckPowerups: a record's name must be in the set, and each name in
// the set must occur in a record. A name added here therefore makes content without it fail.
const std::set<std::string> POWERUP_NAMES{"daub1",      "daub2",         "daub3",
                                          "daub4",      "double_coins",  "freeze",
                                          "give_chest", "instant_bingo", "spotlight"};
const std::set<std::string> SLOT_SYMBOLS{
    "slots/10_chip_icon.png", "slots/20_chip_icon.png",      "slots/30_chip_icon.png",
    "slots/40_chip_icon.png", "slots/50_chip_icon.png",      "slots/free_spin_icon.png",
    "slots/keys_icon.png",    "slots/elite_powers_icon.png", "slots/powers_icon.png"};
// Checked against store_category, whereas STORE_GRANTS below is checked against category. The two
// differ: "none" is valid here alone and "spins" there alone.
const std::set<std::string> STORE_CATEGORIES{
    "coins", "chips", "time_extenders", "powerups", "elite_powerups", "keys", "none"};
const std::set<std::string> STORE_CURRENCIES{"iap", "chips", "coins"};
const std::set<std::string> STORE_IMAGES{"shop_screen/shop_20_chips.png",
                                         "shop_screen/shop_40_chips.png",
                                         "shop_screen/chip_bag.png",
                                         "shop_screen/shop_chest.png",
                                         "shop_screen/coin1_icon.png",
                                         "shop_screen/coin2_icon.png",
                                         "shop_screen/coin3_icon.png",
                                         "shop_screen/powers_icon.png",
                                         "shop_screen/elite_powers_icon.png",
                                         "shop_screen/time_extender.png",
                                         "slots/keys_icon.png"};
// What a store item may grant: the names the profile turns into currency or items.
const std::set<std::string> STORE_GRANTS{"coins", "chips", "powerups",      "elite_powerups",
                                         "keys",  "spins", "time_extenders"};
// Looked up in the "item" field of the Store records, not among the record keys.
const std::vector<std::string> FIXED_PRODUCTS{"1_key_iap", "1_spin", "1_time_extenders"};
const std::set<std::string> STATISTICS{
    "daub",         "bingos",       "blackouts",       "perfect_2",      "use_powerup",
    "chips_earned", "coins_earned", "cities_unlocked", "lifetime_spend", "purchase"};

// Globals read without a default (a missing one stops the operation that reads it).
const std::vector<std::string> REQUIRED_GLOBALS{"time_penalty",
                                                "last_chance_max_uses",
                                                "time_extender_base_time",
                                                "daub_points",
                                                "daub_xp",
                                                "first_daub_coins",
                                                "coins_per_5_daubs",
                                                "bingo_xp",
                                                "bingo_coins",
                                                "blackout_points",
                                                "blackout_xp",
                                                "blackout_coins",
                                                "gold_square_coins",
                                                "coin_pickup_coins_added",
                                                "extra_spotlight_time_per_card",
                                                "powerup_charge_per_daub_low",
                                                "powerup_charge_per_daub_mid",
                                                "powerup_charge_per_daub_high",
                                                "online_round_cost",
                                                "base_bot_score",
                                                "base_bot_score_increment",
                                                "social_bot_on",
                                                "regen_seconds",
                                                "starting_powerups",
                                                "starting_elite_powerups",
                                                "starting_time_extenders",
                                                "starting_keys",
                                                "upgrade_chip_bonus",
                                                "minimum_app_version",
                                                "current_app_version_ios",
                                                "current_app_version_android",
                                                "upgrade_prompt_frequency",
                                                "popup_manager_suppression_time",
                                                "last_chance_time",
                                                "game_time",
                                                "extra_time_per_card",
                                                "max_bingos",
                                                "max_multiplier",
                                                "gold_square_minimum",
                                                "chest_maximum",
                                                "chest_chance",
                                                "key_maximum",
                                                "key_chance",
                                                "powerup_weight_delay"};

// Cities the game keeps: active (when the flag is given) and not gated to older builds.
constexpr int APP_VERSION = 55;

// Serves one run: the problems, city keys and highest level pile up in its members, so a second
// Run on the same object would report the kept cities again as duplicates.
class Checker {
  public:
    explicit Checker(const Json& content) : _content(content) {}

    std::vector<ContentProblem> Run() {
        if (!_content.is_object()) {
            Report("", "", "", "the content must be a JSON object of data sets");
            return _problems;
        }
        CheckGlobals();
        for (const auto& schema : Schemas()) CheckFields(schema);
        // This call fills _cities and _maxLevelNeeded. If the next two ran earlier, each
        // collection would be reported as having no city, and the level loop would not run at all.
        CheckCities();
        CheckCollections();
        CheckLevels();
        CheckRewardTypes();
        CheckPowerups();
        CheckSlotMachine();
        CheckStore();
        CheckAchievements();
        return _problems;
    }

  private:
    void Report(const std::string& set, const std::string& record, const std::string& field,
                const std::string& message) {
        // The braces fill ContentProblem by position, so the order here must match its member
        // order: set, record, field, message.
        _problems.push_back({set, record, field, message});
    }

    // The records of a data set that is present and an object (else an empty object).
    const Json& Records(const char* set) const {
        // Static, so the reference handed out remains valid after the call and callers can loop
        // over it directly. The absence itself is not reported here because CheckFields has done
        // so.
        static const Json EMPTY = Json::object();
        auto found = _content.find(set);
        return found != _content.end() && found->is_object() ? *found : EMPTY;
    }

    static bool HasKind(const Json& value, Kind kind) {
        switch (kind) {
            case Kind::Text:
                return value.is_string();
            case Kind::Int:
                // The JSON parser stores 5 as an integer and 5.0 as a floating-point number, so
                // 5.0 fails Kind::Int while both pass Kind::Real.
                return value.is_number_integer();
            case Kind::Real:
                return value.is_number();
            case Kind::Bool:
                return value.is_boolean() || value.is_number_integer() || value == "true" ||
                       value == "false";
        }
        return false;
    }

    static const char* KindName(Kind kind) {
        switch (kind) {
            case Kind::Text:
                return "a text";
            case Kind::Int:
                return "an integer";
            case Kind::Real:
                return "a number";
            case Kind::Bool:
                return "a boolean";
        }
        return "";
    }

    void CheckGlobals() {
        auto globals = _content.find("Globals");
        if (globals == _content.end() || !globals->is_object()) {
            Report("Globals", "", "", "missing data set (an object of globals)");
            // The return also protects GlobalInt, which dereferences the look-up of "Globals"
            // without testing it.
            return;
        }
        for (const auto& [key, entry] : globals->items()) {
            if (!entry.is_object() || !entry.contains("value")) {
                Report("Globals", key, "value", "a global is an object with a \"value\"");
            } else if (!entry["value"].is_primitive() || entry["value"].is_null()) {
                // The library counts null as a primitive, hence the separate test for it; lists
                // and objects fail the first test.
                Report("Globals", key, "value", "must be a number, a boolean or a text");
            }
        }
        for (const auto& key : REQUIRED_GLOBALS) {
            if (!globals->contains(key)) Report("Globals", key, "", "missing global");
        }
        // The names needed depend on the content itself. With max_bingos at 4 the loop asks for
        // bingo1_points to bingo4_points; without a usable number it assumes 3; at 0 or below it
        // asks for none.
        int maxBingos = GlobalInt("max_bingos", 3);
        for (int n = 1; n <= maxBingos; ++n) {
            std::string key = "bingo" + std::to_string(n) + "_points";
            if (!globals->contains(key)) Report("Globals", key, "", "missing global");
        }
        auto bot = globals->find("social_bot_on");
        if (bot != globals->end() && bot->is_object() && !(*bot)["value"].is_boolean()) {
            Report("Globals", "social_bot_on", "value", "must be a boolean");
        }
    }

    // Requires "Globals" to be present and an object, so it may be called only once the early
    // return in CheckGlobals has been passed. A fraction is cut to its whole part, so 3.7 counts
    // as 3.
    int GlobalInt(const char* key, int fallback) const {
        const Json& globals = *_content.find("Globals");
        auto entry = globals.find(key);
        if (entry == globals.end() || !entry->is_object()) return fallback;
        auto value = entry->find("value");
        return value != entry->end() && value->is_number() ? value->get<int>() : fallback;
    }

    // Walks the records of one set against its schema. The later checks rely on it to have
    // reported absent sets, records that are not objects and fields of the wrong kind, which they
    // skip or replace by a default.
    void CheckFields(const DataSetSchema& schema) {
        auto set = _content.find(schema.name);
        if (set == _content.end()) {
            Report(schema.name, "", "", "missing data set");
            return;
        }
        if (!set->is_object()) {
            Report(schema.name, "", "", "a data set is an object of records");
            return;
        }
        for (const auto& [key, record] : set->items()) {
            if (!record.is_object()) {
                Report(schema.name, key, "", "a record is an object of fields");
                continue;
            }
            for (const auto& field : schema.fields) {
                auto value = record.find(field.name);
                if (value == record.end()) {
                    if (!field.optional) Report(schema.name, key, field.name, "missing field");
                } else if (!HasKind(*value, field.kind)) {
                    Report(schema.name, key, field.name,
                           std::string("must be ") + KindName(field.kind));
                }
            }
        }
    }

    // Returns the fallback for a missing or non-numeric field, where get<int> would throw on a
    // text. With the default 0, a missing cards_number also fails the range test in CheckCities,
    // so one mistake can yield two problems.
    static int IntField(const Json& record, const char* name, int fallback = 0) {
        auto value = record.find(name);
        return value != record.end() && value->is_number() ? value->get<int>() : fallback;
    }

    // Gives an empty string for a missing or non-text field. The lists of known names contain no
    // empty string, so such a field is also reported as an unknown value.
    static std::string TextField(const Json& record, const char* name) {
        auto value = record.find(name);
        return value != record.end() && value->is_string() ? value->get<std::string>() : "";
    }

    // A city is dropped when active is a number other than 1 or when min_version is below
    // APP_VERSION: 54 drops it, 55 keeps it. A non-numeric active reads as 1 and keeps the city,
    // while a non-numeric min_version reads as 0 and drops it.
    static bool IsKeptCity(const Json& city) {
        if (city.contains("active") && IntField(city, "active", 1) != 1) return false;
        return !(city.contains("min_version") && IntField(city, "min_version") < APP_VERSION);
    }

    // Treats the two city sets as one: the levels of kept cities must be distinct across both.
    // Collects the kept keys for CheckCollections and the highest level for CheckLevels.
    void CheckCities() {
        std::map<int, std::string> byLevel;
        for (const char* set : {"Cities", "CitiesNew"}) {
            for (const auto& [key, city] : Records(set).items()) {
                if (!city.is_object()) continue;
                // _cities holds the cities kept so far, so a repeated key is reported when the
                // earlier city was kept; a dropped earlier one does not count.
                if (_cities.count(key)) Report(set, key, "", "city key used twice");
                if (TextField(city, "city") != key) {
                    Report(set, key, "city", "must equal the record key");
                }
                if (IntField(city, "card_cost") < 0) Report(set, key, "card_cost", "negative");
                int cards = IntField(city, "cards_number");
                if (cards < 1 || cards > 8) Report(set, key, "cards_number", "must be 1 to 8");
                // Placed after the checks of the record itself, so a dropped city is still tested
                // for name, cost and card count but takes no part in the level rules and does not
                // count as a city for collections.
                if (!IsKeptCity(city)) continue;
                _cities.insert(key);
                int level = IntField(city, "level_needed");
                if (level < 1) Report(set, key, "level_needed", "must be at least 1");
                // emplace leaves an existing entry alone, so for a second city at the same level
                // slot points at the first, whose key goes into the message.
                auto [slot, fresh] = byLevel.emplace(level, key);
                if (!fresh) {
                    Report(set, key, "level_needed",
                           "same level as city \"" + slot->second + "\": levels must be distinct");
                }
                _maxLevelNeeded = std::max(_maxLevelNeeded, level);
            }
        }
        if (_cities.empty()) Report("Cities", "", "", "no city");
    }

    // Needs _cities filled by CheckCities. A collection for a city that was dropped there is
    // reported in the same way as one for an unknown city.
    void CheckCollections() {
        for (const char* set : {"Collections", "CollectionsNew"}) {
            for (const auto& [key, collection] : Records(set).items()) {
                if (!_cities.count(key)) {
                    Report(set, key, "", "no city with this key: collections are keyed by city");
                }
                if (_collections.count(key)) Report(set, key, "", "collection key used twice");
                // Stored even when the city is unknown, so the items of such a collection are not
                // reported on top of it.
                _collections.insert(key);
            }
        }
        for (const auto& [key, item] : Records("CollectionItems").items()) {
            if (!item.is_object()) continue;
            if (!_collections.count(TextField(item, "collection_id"))) {
                Report("CollectionItems", key, "collection_id", "no collection with this key");
            }
        }
    }

    // Checks a running table of XP. With xp_required 100 at level 2 and 250 at level 3, the
    // xp_delta values must be 100 and 150, as previous starts from 0.
    void CheckLevels() {
        const Json& levels = Records("Levels");
        int previous = 0;
        // Starts at 2, so no record is asked for level 1. A highest city level of 30 asks for
        // records 2 to 31; with no kept city the loop is empty, as 2 is above 0 + 1. Records
        // beyond the range are not looked at.
        for (int level = 2; level <= _maxLevelNeeded + 1; ++level) {
            auto record = levels.find(std::to_string(level));
            if (record == levels.end() || !record->is_object()) {
                Report("Levels", std::to_string(level), "",
                       "missing level record (levels run from 2 to the highest city level + 1)");
                // previous keeps the value of the last level found, so after a gap the next
                // record's xp_delta is measured across the gap and may be reported too.
                continue;
            }
            if (IntField(*record, "level") != level) {
                Report("Levels", record.key(), "level", "must equal the record key");
            }
            int required = IntField(*record, "xp_required");
            if (required <= previous) {
                Report("Levels", record.key(), "xp_required", "must rise from level to level");
            }
            if (IntField(*record, "xp_delta") != required - previous) {
                Report("Levels", record.key(), "xp_delta",
                       "must be the XP between this level and the previous one");
            }
            // Stored even after a failed comparison, so the next level is measured from its direct
            // predecessor and a single wrong xp_required affects at most this record and the next.
            previous = required;
        }
    }

    void CheckRewardType(const char* set, const std::string& key, const Json& record,
                         bool collectionItem) {
        std::string type = TextField(record, "reward_type");
        if (REWARD_TYPES.count(type) || (collectionItem && type == "collection_item")) return;
        Report(set, key, "reward_type", "unknown reward type \"" + type + "\"");
    }

    void CheckRewardTypes() {
        for (const char* set : {"Achievements", "Achievements2", "Collections", "CollectionsNew",
                                "Gifts", "Levels", "SlotMachine"}) {
            for (const auto& [key, record] : Records(set).items()) {
                if (record.is_object()) CheckRewardType(set, key, record, false);
            }
        }
        // A rule on the whole set: one chest item with this reward is enough, and a missing or
        // empty ChestItems set is reported here as well.
        bool hasCollectionItem = false;
        for (const auto& [key, record] : Records("ChestItems").items()) {
            if (!record.is_object()) continue;
            CheckRewardType("ChestItems", key, record, true);
            hasCollectionItem |= TextField(record, "reward_type") == "collection_item";
        }
        if (!hasCollectionItem) {
            Report("ChestItems", "", "", "no \"collection_item\" reward: collections never fill");
        }
    }

    // Skips absent or non-numeric weights, which CheckFields reports. Zero is allowed, even in all
    // three columns.
    void CheckWeights(const char* set, const std::string& key, const Json& record) {
        for (const char* column : {"weight", "weight_2", "weight_3"}) {
            auto value = record.find(column);
            if (value != record.end() && value->is_number() && value->get<double>() < 0) {
                Report(set, key, column, "weights cannot be negative");
            }
        }
    }

    void CheckPowerups() {
        std::set<std::string> seen;
        for (const auto& [key, record] : Records("Powerups").items()) {
            if (!record.is_object()) continue;
            std::string name = TextField(record, "name");
            if (!POWERUP_NAMES.count(name)) {
                Report("Powerups", key, "name", "unknown power-up \"" + name + "\"");
            }
            // Unknown names are added too; that changes nothing, as the loop below asks just for
            // names from POWERUP_NAMES.
            seen.insert(name);
            CheckWeights("Powerups", key, record);
        }
        for (const auto& name : POWERUP_NAMES) {
            if (!seen.count(name)) Report("Powerups", name, "", "missing power-up");
        }
    }

    void CheckSlotMachine() {
        for (const auto& [key, record] : Records("SlotMachine").items()) {
            if (!record.is_object()) continue;
            std::string symbol = TextField(record, "symbol");
            if (!SLOT_SYMBOLS.count(symbol)) {
                Report("SlotMachine", key, "symbol", "not a reel symbol: \"" + symbol + "\"");
            }
            CheckWeights("SlotMachine", key, record);
        }
        // ChestItems has the same weight columns but no check method of its own for them, so they
        // are covered here.
        for (const auto& [key, record] : Records("ChestItems").items()) {
            if (record.is_object()) CheckWeights("ChestItems", key, record);
        }
    }

    void CheckStore() {
        std::set<std::string> items;
        for (const auto& [key, record] : Records("Store").items()) {
            if (!record.is_object()) continue;
            // The init-captures are needed because C++17 does not let a lambda capture structured
            // bindings directly; they bind references, so the record is not copied.
            auto check = [&, &key = key, &record = record](const char* field,
                                                           const std::set<std::string>& known) {
                std::string value = TextField(record, field);
                if (!known.count(value)) {
                    Report("Store", key, field, "unknown value \"" + value + "\"");
                }
            };
            check("store_category", STORE_CATEGORIES);
            check("currency", STORE_CURRENCIES);
            check("image", STORE_IMAGES);
            check("category", STORE_GRANTS);
            std::string currency = TextField(record, "currency");
            // currency_amount is optional in the schema because iap items may omit it; here it
            // becomes required. A missing amount reads as 0 and is reported, and an unknown or
            // missing currency also needs a price.
            if (currency != "iap" && IntField(record, "currency_amount") <= 0) {
                Report("Store", key, "currency_amount",
                       "items sold for chips or coins need a price");
            }
            items.insert(TextField(record, "item"));
        }
        for (const auto& product : FIXED_PRODUCTS) {
            if (!items.count(product)) {
                Report("Store", product, "", "missing store item that the game buys by key");
            }
        }
    }

    // Accepts the fixed names and "bingo" followed by a number from 2 up. "bingo2" gives "2" and
    // passes, "bingo1" fails the last comparison, "bingo" alone is turned away by its size of 5,
    // and "bingos" passes earlier as a fixed name.
    static bool IsStatistic(const std::string& name) {
        if (STATISTICS.count(name)) return true;
        if (name.rfind("bingo", 0) != 0 || name.size() == 5) return false;
        std::string number = name.substr(5);
        // The digit test has to come first: std::stoi throws on a text such as "_x", and && skips
        // the conversion when a character is not a digit.
        return std::all_of(number.begin(), number.end(),
                           [](char c) { return c >= '0' && c <= '9'; }) &&
               std::stoi(number) >= 2;
    }

    void CheckAchievements() {
        // Shared by both sets, so a key may occur in just one of them. The insert below tests and
        // records in one step: second is false when the key was already there.
        std::set<std::string> keys;
        for (const char* set : {"Achievements", "Achievements2"}) {
            for (const auto& [key, record] : Records(set).items()) {
                if (!record.is_object()) continue;
                if (!keys.insert(key).second) Report(set, key, "", "achievement key used twice");
                std::string stat = TextField(record, "game_stat");
                if (!IsStatistic(stat)) {
                    Report(set, key, "game_stat", "no such statistic \"" + stat + "\"");
                }
                if (IntField(record, "value_required") < 1) {
                    Report(set, key, "value_required", "must be at least 1");
                }
            }
        }
    }

    const Json& _content;
    std::vector<ContentProblem> _problems;
    std::set<std::string> _cities;
    std::set<std::string> _collections;
    // Stays 0 when no city is kept, which makes CheckLevels ask for nothing.
    int _maxLevelNeeded = 0;
};

}  // namespace

// Gives, for example, "Levels/7/xp_delta: " and the message. A problem of the whole content has no
// path, so the message is returned without a leading colon.
std::string ContentProblem::ToString() const {
    std::string where = dataSet;
    if (!record.empty()) where += "/" + record;
    if (!field.empty()) where += "/" + field;
    return where.empty() ? message : where + ": " + message;
}

std::vector<ContentProblem> CheckContent(const Json& content) {
    return Checker(content).Run();
}

Json ReadContentFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << file.rdbuf();
    // The last argument turns off exceptions, so broken JSON, including an empty file, comes back
    // as a discarded value and the path can be put in the error. Valid JSON of another shape, such
    // as a list, passes here and is reported by Run.
    Json content = Json::parse(text.str(), nullptr, false);
    if (content.is_discarded()) throw std::runtime_error(path + " is not valid JSON");
    return content;
}

}  // namespace Kestrix::Server
