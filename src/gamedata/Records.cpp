// Reading of the static records from their JSON fields, in declared order (so a
// record missing several fields names the first of them).
#include "gamedata/Achievement.h"
#include "gamedata/ChestItem.h"
#include "gamedata/City.h"
#include "gamedata/Collection.h"
#include "gamedata/GameDataManager.h"
#include "gamedata/Powerup.h"
#include "gamedata/SimpleRecords.h"
#include "gamedata/SlotMachine.h"

namespace Kestrix {

// Every field is required here, so in Strict mode one missing key throws and no partly filled
// Achievement is returned.
Achievement Achievement::Read(const RecordReader& r) {
    Achievement a;
    a.Description = r.Text("description");
    a.FriendlyName = r.Text("friendly_name");
    a.GameStat = r.Text("game_stat");
    a.Icon = r.Text("icon");
    a.IconNew = r.Text("icon_new");
    a.Id = r.Text("id");
    a.LocKey = r.Text("loc_key");
    a.RewardType = r.Text("reward_type");
    a.RewardValue = r.Int("reward_value");
    a.ValueRequired = r.Int("value_required");
    // Derived from the text just read, so it must stay below the line that sets RewardType;
    // earlier it would convert an empty string.
    a.RewardTypeEnum = GameDataManager::RewardStringToEnum(a.RewardType);
    return a;
}

// All three weight columns are required, even if a caller needs only one. RewardTypeEnum has no
// field of its own in the record: it is computed from reward_type.
ChestItem ChestItem::Read(const RecordReader& r) {
    ChestItem c;
    c.Id = r.Text("id");
    c.RewardType = r.Text("reward_type");
    c.RewardValue = r.Int("reward_value");
    c.Weight = r.Real("weight");
    c.Weight2 = r.Real("weight_2");
    c.Weight3 = r.Real("weight_3");
    c.RewardTypeEnum = GameDataManager::RewardStringToEnum(c.RewardType);
    return c;
}

City City::Read(const RecordReader& r) {
    City c;
    // Optional: a city without this field gets version 0, while a missing card_cost two lines on
    // would throw in Strict mode.
    c.AssetVersion = r.Int("asset_version", 0);
    c.CardCost = r.Int("card_cost");
    c.CardsNumber = r.Int("cards_number");
    c.CityName = r.Text("city");
    c.Description = r.Text("description");
    c.FriendlyName = r.Text("friendly_name");
    c.ImagePrefix = r.Text("image_prefix");
    c.LevelNeeded = r.Int("level_needed");
    // The second argument selects the overload with a default, so a city that names no music still
    // loads.
    c.Music = r.Text("music", "");
    return c;
}

// Both forms of the reward type are kept: the text as it was read and the enum computed from it
// once the fields are in.
Collection Collection::Read(const RecordReader& r) {
    Collection c;
    c.Description = r.Text("description");
    c.FriendlyName = r.Text("friendly_name");
    c.Id = r.Text("id");
    c.RewardType = r.Text("reward_type");
    c.RewardValue = r.Int("reward_value");
    c.RewardTypeEnum = GameDataManager::RewardStringToEnum(c.RewardType);
    return c;
}

// Carries no reward of its own; collection_id is the text that links the item to its collection.
CollectionItem CollectionItem::Read(const RecordReader& r) {
    CollectionItem c;
    c.CollectionId = r.Text("collection_id");
    c.FriendlyName = r.Text("friendly_name");
    c.Id = r.Text("id");
    c.Image = r.Text("image");
    c.InChest = r.Bool("in_chest");
    c.Index = r.Int("index");
    return c;
}

FirstName FirstName::Read(const RecordReader& r) {
    // Values in a braced list are evaluated left to right, so a record lacking both fields reports
    // "id". They also fill the members by position, so the order must match the struct.
    return {r.Text("id"), r.Text("name")};
}

LastName LastName::Read(const RecordReader& r) {
    return {r.Text("id"), r.Text("name")};
}

// Unlike Level, a Gift has no enum member, so its reward type stays text and is not checked here.
Gift Gift::Read(const RecordReader& r) {
    Gift g;
    g.FriendlyName = r.Text("friendly_name");
    g.Id = r.Text("id");
    g.Image = r.Text("image");
    g.RewardType = r.Text("reward_type");
    g.RewardValue = r.Int("reward_value");
    return g;
}

// LevelIndex comes from the "level" field, not from the record's key, and nothing here compares
// the two. XpDelta and XpRequired are likewise read separately; neither is computed from the
// other.
Level Level::Read(const RecordReader& r) {
    Level l;
    l.LevelIndex = r.Int("level");
    l.RewardType = r.Text("reward_type");
    l.RewardValue = r.Int("reward_value");
    l.XpDelta = r.Int("xp_delta");
    l.XpRequired = r.Int("xp_required");
    l.RewardTypeEnum = GameDataManager::RewardStringToEnum(l.RewardType);
    return l;
}

SocialBotDetail SocialBotDetail::Read(const RecordReader& r) {
    // Filled by position: all three members are strings, so swapping two of them would still
    // compile.
    return {r.Text("id"), r.Text("name"), r.Text("url")};
}

// Values are stored as read: nothing here checks that MinCards is at most MaxCards or how the two
// thresholds compare.
PowerupWeight PowerupWeight::Read(const RecordReader& r) {
    PowerupWeight w;
    w.MinCards = r.Int("min_cards");
    w.Weight2Threshold = r.Real("weight_2_threshold");
    w.Weight3Threshold = r.Real("weight_3_threshold");
    w.MaxCards = r.Int("max_cards");
    return w;
}

Powerup Powerup::Read(const RecordReader& r) {
    Powerup p;
    p.Description = r.Text("description");
    // The only optional field of a power-up. Leaving it out gives 0 seconds, but a value that is
    // present and not a number still throws.
    p.Duration = r.Real("duration", 0);
    p.FriendlyName = r.Text("friendly_name");
    p.Icon = r.Text("icon");
    p.Name = r.Text("name");
    p.Premium = r.Bool("premium");
    p.Weight = r.Real("weight");
    p.Weight2 = r.Real("weight_2");
    p.Weight3 = r.Real("weight_3");
    return p;
}

// The reward type stays text here, with no enum computed. Spin_again is required, so an outcome
// that gives no spin back must still say so.
SlotMachine SlotMachine::Read(const RecordReader& r) {
    SlotMachine s;
    s.Id = r.Text("id");
    s.RewardType = r.Text("reward_type");
    s.RewardValue = r.Int("reward_value");
    s.SpinAgain = r.Bool("spin_again");
    s.Symbol = r.Text("symbol");
    s.Weight = r.Real("weight");
    s.Weight2 = r.Real("weight_2");
    s.Weight3 = r.Real("weight_3");
    return s;
}

}  // namespace Kestrix
