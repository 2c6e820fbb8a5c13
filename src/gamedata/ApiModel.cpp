/*
 * Converts the raw static data map into typed records in one pass and keeps no state between
 * calls. GameData::Read calls ReadSet for each data set name, and ReadSet builds every record
 * through the Read of its type. City and StoreItem bind their JSON fields here, and the text
 * readers turn category and currency names into enum values, with Unknown as the answer for an
 * unmatched text instead of an error.
 */
#include "gamedata/ApiModel.h"

namespace Kestrix::Net::Api::Model {
namespace {

using Mode = RecordReader::Mode;

// Adds to `out` without clearing it, which lets two data sets fill one map, as "Cities" and
// "CitiesNew" do. A set that is present but not a map is treated like an absent one. Nothing is
// caught here, so an exception from one record ends the whole read.
template <class T>
void ReadSet(const ValueMap& data, const char* name, ModelMap<T>& out) {
    const Value* set = data.Find(name);
    const ValueMap* records = set ? set->TryMap() : nullptr;
    if (!records) return;
    for (const auto& [key, record] : *records) {
        if (const ValueMap* details = record.TryMap()) {
            out.Set(key, std::make_shared<T>(T::Read(RecordReader(key, *details, Mode::Lenient))));
        }
    }
}

}  // namespace

// The match is exact and case-sensitive: "coins" gives Coin, while "coin" or "Coins" gives
// Unknown.
ItemType ReadItemType(std::string_view text) {
    if (text == "xp") return ItemType::Xp;
    if (text == "coins") return ItemType::Coin;
    if (text == "chips") return ItemType::Chip;
    if (text == "powerups") return ItemType::PowerUp;
    if (text == "elite_powerups") return ItemType::ElitePowerUp;
    if (text == "collection_item") return ItemType::CollectionItem;
    if (text == "keys") return ItemType::Key;
    if (text == "time_extenders") return ItemType::TimeExtender;
    return ItemType::Unknown;
}

CurrencyType ReadCurrencyType(std::string_view text) {
    if (text == "chips") return CurrencyType::Chip;
    if (text == "coins") return CurrencyType::Coin;
    if (text == "iap") return CurrencyType::Iap;
    return CurrencyType::Unknown;
}

DataObjectType ReadDataObjectType(std::string_view text) {
    if (text == "Blob") return DataObjectType::Blob;
    if (text == "Reference") return DataObjectType::Reference;
    return DataObjectType::Unknown;
}

City City::Read(const RecordReader& r) {
    City c;
    c.Id = r.Text("city");
    c.Cost = r.Int("card_cost");
    c.CardsNumber = r.Int("cards_number");
    c.Description = r.Text("description");
    c.FriendlyName = r.Text("friendly_name");
    c.ImagePrefix = r.Text("image_prefix");
    c.LevelRequired = r.Int("level_needed");
    // The flag is only stored: a city with active 0 still enters the map, whereas
    // GameDataManager::SetCityData skips it.
    c.Active = r.Int("active", 1);
    // Left empty when the field is absent, so that a missing minimum can be told from a minimum of
    // 0.
    if (r.Has("min_version")) c.MinVersion = r.Int("min_version");
    c.AssetVersion = r.Int("asset_version", 0);
    c.Music = r.Text("music", "");
    return c;
}

StoreItem StoreItem::Read(const RecordReader& r) {
    StoreItem s;
    s.Id = r.Text("item");
    s.Name = r.Text("display_name");
    // The names cross: Cost is filled from "currency_amount", while the JSON field "cost" goes to
    // Price below.
    s.Cost = r.Int("currency_amount", 0);
    s.Amount = r.Int("amount");
    s.Category = ReadItemType(r.Text("category"));
    s.Currency = ReadCurrencyType(r.Text("currency"));
    s.Price = r.Real("cost", 0);
    s.Image = r.Text("image");
    s.StoreCategory = ReadItemType(r.Text("store_category"));
    return s;
}

GameData GameData::Read(const ValueMap& data) {
    GameData out;
    ReadSet(data, "Achievements", out.Achievements);
    // The second set goes into the same map as the first; the city and collection pairs below work
    // alike.
    ReadSet(data, "Achievements2", out.Achievements);
    ReadSet(data, "ChestItems", out.ChestItems);
    ReadSet(data, "Cities", out.Cities);
    ReadSet(data, "CitiesNew", out.Cities);
    ReadSet(data, "Collections", out.Collections);
    ReadSet(data, "CollectionsNew", out.Collections);
    ReadSet(data, "CollectionItems", out.CollectionItems);
    ReadSet(data, "FirstNames", out.FirstNames);
    ReadSet(data, "Gifts", out.Gifts);
    ReadSet(data, "LastNames", out.LastNames);
    ReadSet(data, "Levels", out.Levels);
    ReadSet(data, "PowerupWeights", out.PowerupWeights);
    ReadSet(data, "Powerups", out.Powerups);
    ReadSet(data, "SlotMachine", out.SlotMachine);
    ReadSet(data, "SocialBotDetails", out.SocialBotDetails);
    ReadSet(data, "Store", out.Store);
    return out;
}

}  // namespace Kestrix::Net::Api::Model
