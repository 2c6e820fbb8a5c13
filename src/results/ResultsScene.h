#pragma once
// ResultsScene: turns a finished round into the post-game screen's panels — the
// score, the chests (opened one key at a time, each for a weighted random reward)
// and one panel per pending unlock of the profile, in the order the profile
// recorded them (the list is emptied as the panels are made).
//
// Everything a chest gives is in the profile before the toast shows it, and the
// profile is saved after every opened chest, so nothing earned here is lost when
// the player quits on this screen.
//
// Main thread only.
#include <functional>
#include <string>

#include "gamedata/ChestItem.h"

namespace Kestrix {

class PostGame;
class ToastNotification;

class ResultsScene {
  public:
    static constexpr const char* LOG_TAG = "[ResultsScene]";
    static constexpr const char* REWARD_TYPE_COLLECTION_ITEM = "collection_item";
    static constexpr const char* ACHIEVEMENT_NAME_EXTENSION = "_name";
    static constexpr float UNLOCK_DISPLAY_DURATION = 2;
    static constexpr float SCORE_DISPLAY_DURATION = 3;
    static constexpr float TOAST_DURATION = 2;
    static constexpr const char* MISSING_ITEM_IMAGE = "shop_screen/shop_chest";

    explicit ResultsScene(PostGame& postGame) : _postGame(postGame) {}

    // Score panel, chest panel (if chests were found), unlock panels, then play.
    void Init();
    void ScoreResultsNode();
    void ConditionallyAddChestNode();
    // Adds a panel per pending unlock, then runs `callback`.
    void AdvanceUnlockNode(std::function<void()> callback);
    void LevelUnlockedNode(const std::string& levelString, std::function<void()> callback);
    void AchievementUnlockedNode(const std::string& achievementId);
    void CollectionUnlockedNode(const std::string& collectionId);
    void ItemCollectedNode(const std::string& itemId, std::function<void()> callback);
    // After a social round: the social results panel with the game's match to be
    // shown; nothing after a solo round.
    void ConditionallyAddOnlineResults();
    // One chest's reward, after its key was spent: what the chest gave, as the chest
    // panel shows it (empty for a collection item, which has a panel of its own).
    std::string GiveChestItem(ToastNotification* toaster);

    // "weight", "weight_2" or "weight_3" by level (up to 6, 7 to 13, 14 and above).
    static std::string ChestWeightLevel(int level);
    // The chest's weight in that column; 0 for any other name.
    static float GetChestWeight(const ChestItem& chest, const std::string& weightLevel);
    // The winning chest item for `r` in [0, total], walking the table in order;
    // collection items are passed over when `skipCollectionItems`. Null: none wins.
    static const ChestItem* PickChestItem(float r, const std::string& weightLevel,
                                          bool skipCollectionItems);

  private:
    PostGame& _postGame;
};

}  // namespace Kestrix
