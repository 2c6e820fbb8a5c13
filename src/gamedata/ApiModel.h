#pragma once
// The typed form of the static data carried by the backend's service API client:
// GameData with one map per data set, typed records bound to the same JSON fields as
// the game's own records, and the enumerations of reward items, currencies and
// object forms. The game's rules read GameDataManager's records; this form serves
// tools and clients that want the data typed in one piece.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/ValueMap.h"
#include "gamedata/Achievement.h"
#include "gamedata/ChestItem.h"
#include "gamedata/Collection.h"
#include "gamedata/Powerup.h"
#include "gamedata/RecordReader.h"
#include "gamedata/SimpleRecords.h"
#include "gamedata/SlotMachine.h"

namespace Kestrix::Net::Api::Model {

// Kinds of reward items. Every text other than the ones below reads as Unknown
// (Chest has no text form of its own).
enum class ItemType : int32_t {
    Xp = 0,              // "xp"
    Coin = 1,            // "coins"
    Chip = 2,            // "chips"
    PowerUp = 3,         // "powerups"
    ElitePowerUp = 4,    // "elite_powerups"
    CollectionItem = 5,  // "collection_item"
    Key = 6,             // "keys"
    TimeExtender = 7,    // "time_extenders"
    Chest = 8,
    Unknown = 9,
};
// "chips" Chip, "coins" Coin, "iap" Iap; anything else Unknown.
enum class CurrencyType : int32_t { Chip = 0, Coin = 1, Iap = 2, Unknown = 3 };
// "Blob", "Reference"; anything else Unknown.
enum class DataObjectType : int32_t { Blob = 0, Reference = 1, Unknown = 2 };

ItemType ReadItemType(std::string_view text);
CurrencyType ReadCurrencyType(std::string_view text);
DataObjectType ReadDataObjectType(std::string_view text);

struct City {
    std::string Id;    // "city"
    int32_t Cost = 0;  // "card_cost"
    int32_t CardsNumber = 0;
    std::string Description;
    std::string FriendlyName;
    std::string ImagePrefix;
    int32_t LevelRequired = 0;          // "level_needed"
    int32_t Active = 1;                 // "active", 1 when absent
    std::optional<int32_t> MinVersion;  // "min_version"
    int32_t AssetVersion = 0;
    std::string Music;
    static City Read(const RecordReader& r);
};

struct StoreItem {
    std::string Id;    // "item"
    std::string Name;  // "display_name"
    int32_t Cost = 0;  // "currency_amount", 0 when absent
    int32_t Amount = 0;
    ItemType Category = ItemType::Unknown;          // "category"
    CurrencyType Currency = CurrencyType::Unknown;  // "currency"
    float Price = 0;                                // "cost" (real money), 0 when absent
    std::string Image;
    ItemType StoreCategory = ItemType::Unknown;  // "store_category"
    static StoreItem Read(const RecordReader& r);
};

template <class T>
using ModelMap = OrderedMap<std::shared_ptr<T>>;

struct GameData {
    ModelMap<Achievement> Achievements;
    ModelMap<ChestItem> ChestItems;
    ModelMap<City> Cities;
    ModelMap<Collection> Collections;
    ModelMap<CollectionItem> CollectionItems;
    ModelMap<FirstName> FirstNames;
    ModelMap<Gift> Gifts;
    ModelMap<LastName> LastNames;
    ModelMap<Level> Levels;
    ModelMap<PowerupWeight> PowerupWeights;      // "PowerupWeights"
    ModelMap<Powerup> Powerups;                  // "Powerups"
    ModelMap<Kestrix::SlotMachine> SlotMachine;  // "SlotMachine"
    ModelMap<SocialBotDetail> SocialBotDetails;
    ModelMap<StoreItem> Store;  // "Store"

    // Reads every data set that `data` holds, as a typed deserializer does: absent
    // sets stay empty, absent fields take their defaults, records that are not
    // objects are passed over; a value of the wrong kind throws WrongKindError.
    static GameData Read(const ValueMap& data);
};

}  // namespace Kestrix::Net::Api::Model
