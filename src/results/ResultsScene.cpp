/*
 * Builds the queue of panels shown after a round and pays out the chests opened there. Init queues
 * the score, a chest panel if chests were found and the panels for pending unlocks, and shows the
 * queue last. AdvanceUnlockNode empties the profile's pending list and then runs its callback,
 * both at the start and when a chest gives a collection item. The chest panel calls back into
 * GiveChestItem, which draws a reward by weight and may add panels to the queue.
 */
#include "results/ResultsScene.h"

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/scene/Scene.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "round/GameController.h"
#include "social/Game.h"
#include "ui/Localization.h"
#include "ui/ToastNotification.h"

namespace Kestrix {
namespace {

using Dir = TransitionSlideDirection;
// Shared by the achievement, collection, city and item panels, not just by levels.
constexpr const char* LEVEL_UP_SOUND = "level_up";

std::string CityCardImage(const City& city) {
    return city.CityName + "_card.png";
}

}  // namespace

void ResultsScene::Init() {
    ScoreResultsNode();
    ConditionallyAddChestNode();
    AdvanceUnlockNode([this] { _postGame.Show(); });
}

void ResultsScene::ScoreResultsNode() {
    GameController* controller = GameController::TryInstance();
    if (!controller) return;
    RewardsData rewards{{RewardItemType::Xp, controller->GetTotalXp()},
                        {RewardItemType::Coins, controller->GetTotalCoins()}};
    // XP and coins are listed even at 0, chests and keys just when there are some.
    if (controller->GetChests() > 0)
        rewards.push_back({RewardItemType::Chests, controller->GetChests()});
    // These are the keys counted by the round controller; the chest panel shows the profile's
    // number instead.
    if (const int keys = controller->GetItemCount("key"); keys > 0)
        rewards.push_back({RewardItemType::Keys, keys});
    PostGameScore* score = _postGame.AddScore(
        controller->GetScore(), controller->GetStat("bingos"), controller->GetStat("blackouts"),
        rewards, false, TransitionType::Slide, Dir::FromBottom, SCORE_DISPLAY_DURATION);
    if (score) score->FillRound(controller->Ending(), controller->GetStat("daub"));
}

// Also runs after a chest gave a collection item, to bring the player back to the chests still
// unopened.
void ResultsScene::ConditionallyAddChestNode() {
    GameController* controller = GameController::TryInstance();
    if (!controller || controller->GetChests() <= 0) return;
    PostGameChests* chests =
        _postGame.AddChests(controller->GetChests(), Global::CurrentUserData().GetItemCount("key"),
                            TransitionType::Slide, Dir::FromRight);
    if (chests) {
        chests->GiveChestItem = [this] {
            // Looked up at each opening, so no pointer to the toast is kept between clicks.
            return GiveChestItem(Scene::FindFirst<ToastNotification>());
        };
    }
}

void ResultsScene::AdvanceUnlockNode(std::function<void()> callback) {
    auto& pending = Global::CurrentUserData().GetPendingUnlocks();
    while (!pending.empty()) {
        // Copied because the erase destroys the entry, and erased before it is handled because the
        // nested calls below would otherwise find it again.
        const UserData::Unlock unlock = pending.front();
        pending.erase(pending.begin());
        if (unlock.Type == "achievement") {
            AchievementUnlockedNode(unlock.Id);
        } else if (unlock.Type == "collection") {
            CollectionUnlockedNode(unlock.Id);
        } else if (unlock.Type == "level") {
            LevelUnlockedNode(unlock.Id, [this, callback] { AdvanceUnlockNode(callback); });
            // The callback has already run by now: the nested call drained the list and ran the
            // final callback. Without this return the final callback would run a second time at
            // the end.
            return;
        } else if (unlock.Type == "item_collected") {
            ItemCollectedNode(unlock.Id, [this, callback] { AdvanceUnlockNode(callback); });
            return;
        } else {
            Log::Warning(std::string(LOG_TAG) + " Invalid unlock type: " + unlock.Type);
        }
    }
    if (callback) callback();
}

void ResultsScene::LevelUnlockedNode(const std::string& levelString,
                                     std::function<void()> callback) {
    RewardsData rewards;
    if (const Level* level = GameDataManager::GetLevelById(levelString))
        rewards.push_back({level->RewardTypeEnum, level->RewardValue});
    _postGame.AddMessage(Localization::Get("results", "new_level"),
                         Localization::Get("results", "level", {{"{number}", levelString}}),
                         rewards, true, TransitionType::Slide, Dir::FromRight,
                         UNLOCK_DISPLAY_DURATION, LEVEL_UP_SOUND);
    int number = 0;
    try {
        number = std::stoi(levelString);
    } catch (const std::exception&) {
        Log::Warning(std::string(LOG_TAG) + " Invalid level: " + levelString);
    }
    for (const auto& [key, city] : GameDataManager::GetAllCities()) {
        if (city->LevelNeeded != number) continue;
        _postGame.AddCityUnlock(Localization::Get("results", "now_available"), CityCardImage(*city),
                                TransitionType::Slide, Dir::FromRight, UNLOCK_DISPLAY_DURATION,
                                LEVEL_UP_SOUND);
        // At most one city is announced per level.
        break;
    }
    if (callback) callback();
}

void ResultsScene::AchievementUnlockedNode(const std::string& achievementId) {
    const Achievement* record = GameDataManager::GetAchievementById(achievementId);
    std::string name =
        Localization::Get("achievements", achievementId + ACHIEVEMENT_NAME_EXTENSION);
    // Without a translation the record's own name is shown.
    if (name == Localization::INVALID && record) name = record->FriendlyName;
    RewardsData rewards;
    if (record) rewards.push_back({record->RewardTypeEnum, record->RewardValue});
    _postGame.AddMessage(Localization::Get("results", "you_unlocked"), name, rewards, true,
                         TransitionType::Slide, Dir::FromRight, UNLOCK_DISPLAY_DURATION,
                         LEVEL_UP_SOUND);
}

void ResultsScene::CollectionUnlockedNode(const std::string& collectionId) {
    const Collection* record = GameDataManager::GetCollectionById(collectionId);
    RewardsData rewards;
    if (record) rewards.push_back({record->RewardTypeEnum, record->RewardValue});
    // The collection id is also the key of its city's name; GiveChestItem likewise uses the city
    // name as the collection.
    _postGame.AddMessage(Localization::Get("cities", collectionId),
                         Localization::Get("results", "collection_complete"), rewards, true,
                         TransitionType::Slide, Dir::FromRight, UNLOCK_DISPLAY_DURATION,
                         LEVEL_UP_SOUND);
}

void ResultsScene::ItemCollectedNode(const std::string& itemId, std::function<void()> callback) {
    const CollectionItem* item = GameDataManager::GetCollectionItemById(itemId);
    const std::string itemName = Localization::Get("collectables", itemId);
    // Both lines stay empty for an unknown item and once the set is complete. With 3 of 8 owned
    // they show the name and the status.
    std::string second, third, image;
    if (item) {
        image = item->Image;
        // Items without a picture of their own show a keepsake chest.
        const AssetStore* assets = AssetStore::TryInstance();
        if (assets && !assets->HasSprite(image)) image = MISSING_ITEM_IMAGE;
        const UserData& profile = Global::CurrentUserData();
        const int owned = profile.GetNumCollectionItemsOwned(item->CollectionId);
        const int total = profile.GetTotalCollectionItems(item->CollectionId);
        if (owned < total) {
            second = itemName;
            third = Localization::Get(
                "results", "collection_status",
                {{"{current}", std::to_string(owned)}, {"{total}", std::to_string(total)}});
        }
    }
    _postGame.AddCollectables(Localization::Get("results", "you_got", {{"{item}", itemName}}),
                              second, third, image, TransitionType::Slide, Dir::FromRight,
                              UNLOCK_DISPLAY_DURATION, LEVEL_UP_SOUND);
    if (callback) callback();
}

std::string ResultsScene::ChestWeightLevel(int level) {
    // Both limits are inclusive: level 6 still uses the first weight, 7 to 13 the second, and 14
    // upwards the third.
    if (level <= 6) return "weight";
    if (level <= 13) return "weight_2";
    return "weight_3";
}

float ResultsScene::GetChestWeight(const ChestItem& chest, const std::string& weightLevel) {
    if (weightLevel == "weight") return chest.Weight;
    if (weightLevel == "weight_2") return chest.Weight2;
    if (weightLevel == "weight_3") return chest.Weight3;
    return 0;
}

const ChestItem* ResultsScene::PickChestItem(float r, const std::string& weightLevel,
                                             bool skipCollectionItems) {
    // Takes each weight off r and picks the item that brings it to 0 or below. With weights 50, 30
    // and 20, r = 60 goes to 10 and then -20, so the second wins. If that is a skipped collection
    // item, r stays below 0 and the next item of another type wins; with none after it the result
    // is null.
    for (const auto& [key, item] : GameDataManager::GetChestItems()) {
        r -= GetChestWeight(*item, weightLevel);
        if (r > 0) continue;
        if (skipCollectionItems && item->RewardType == REWARD_TYPE_COLLECTION_ITEM) continue;
        return item.get();
    }
    return nullptr;
}

std::string ResultsScene::GiveChestItem(ToastNotification* toaster) {
    GameController* controller = GameController::TryInstance();
    const City* city = controller ? controller->GetCity() : nullptr;
    UserData& profile = Global::CurrentUserData();
    const std::string collection = city ? city->CityName : std::string();
    // Once the city's collection is complete, the draw passes over collection items.
    const bool collectionComplete =
        !collection.empty() && profile.HasUnlockedCollection(collection);
    const std::string weightLevel = ChestWeightLevel(profile.GetLevel());
    // The sum has to use the same weight level as the draw, or the range of r would not match the
    // weights.
    float total = 0;
    for (const auto& [key, item] : GameDataManager::GetChestItems())
        total += GetChestWeight(*item, weightLevel);
    const ChestItem* winner = nullptr;
    if (total > 0)
        winner = PickChestItem(Random::Range(0.0f, total), weightLevel, collectionComplete);
    if (!winner) {
        // The key is spent and nothing is given.
        profile.MarkDirty();
        // Saved even so, because the chest panel has already taken the key off the profile.
        profile.Save();
        return Localization::Get("results", "chest_empty");
    }
    if (winner->RewardType == REWARD_TYPE_COLLECTION_ITEM) {
        // Saves the profile and appends the unlocks it causes, shown at once.
        const size_t queued = _postGame.QueueLength();
        // The queue length was read before this call so that the callback can count what was
        // added. With 3 panels before, and an item and a chest panel added, 5 - 3 = 2 goes to
        // PlayNext.
        profile.GiveCollectionItem(collection);
        AdvanceUnlockNode([this, queued] {
            // Runs after the unlocks are queued, so the panel for the remaining chests follows
            // them.
            ConditionallyAddChestNode();
            _postGame.PlayNext(_postGame.QueueLength() - queued);
            _postGame.Show();
        });
        return "";  // the item's own panel shows it
    }
    profile.GiveReward(winner->RewardType, winner->RewardValue);
    profile.MarkDirty();
    profile.Save();
    const auto text = UserData::GetRewardString(winner->RewardType, winner->RewardValue, "");
    // A type without text has logged that; the reward is given all the same.
    const std::string prize =
        Localization::Get("results", "chest_opened", {{"{item}", text.value_or("")}});
    // The toast is optional; the chest panel shows the same text from the return value.
    if (toaster) toaster->Show(prize, TOAST_DURATION);
    return prize;
}

void ResultsScene::ConditionallyAddOnlineResults() {
    GameController* controller = GameController::TryInstance();
    std::shared_ptr<Game> game = controller ? controller->CurrentGame : nullptr;
    // Adds nothing when the round belongs to no game.
    if (!game) return;
    const Match& match = game->GetMatchToBeShown();
    _postGame.AddSocial(game, match, TransitionType::Slide, TransitionSlideDirection::FromRight);
}

}  // namespace Kestrix
