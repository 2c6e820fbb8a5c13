#pragma once
// Collection (data sets "Collections" and "CollectionsNew", keyed by city) and its
// items (data set "CollectionItems").
#include <cstdint>
#include <memory>
#include <string>

#include "base/ValueMap.h"
#include "gamedata/RecordReader.h"
#include "gamedata/RewardTypes.h"

namespace Kestrix {

struct CollectionItem {
    std::string CollectionId;  // key of the owning collection
    std::string FriendlyName;
    std::string Id;
    std::string Image;
    bool InChest = false;
    int32_t Index = 0;  // position within the collection

    static CollectionItem Read(const RecordReader& r);
};

struct Collection {
    std::string Description;
    std::string FriendlyName;
    std::string Id;
    std::string RewardType;  // reward for completing the collection
    int32_t RewardValue = 0;
    OrderedMap<std::shared_ptr<CollectionItem>> Items;  // filled by the item parser
    RewardItemType RewardTypeEnum = RewardItemType::Xp;

    static Collection Read(const RecordReader& r);
};

}  // namespace Kestrix
