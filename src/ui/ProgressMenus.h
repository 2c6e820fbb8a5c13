#pragma once
// The two read-only progress lists of the main menu: the achievements (each with its
// progress and reward) and the collectables (one row per city collection with the
// items found so far). Both build their rows when activated and destroy them when
// deactivated; rows whose pictures must load first arrive when they have loaded.
//
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/Components.h"
#include "platform/scene/Controls.h"
#include "platform/scene/Node.h"
#include "ui/MainMenu.h"

namespace Kestrix {

struct Achievement;
struct Collection;

// The reward type's icon for the rows' reward fields ("coins" -> its picture).
std::string RewardIconFor(const std::string& rewardType);

// One row of the achievements list.
class AchievementItem : public Component {
  public:
    Ref<Image> Background, Icon, RewardIcon;
    Ref<Node> LockedIcon;
    Ref<Text> Title, Description, RewardLabelText, RewardValueText, UnlockCount;
    std::string BackgroundLocked = "menu_row_locked", BackgroundUnlocked = "menu_row_unlocked";

    // An empty icon: the locked look.
    void Fill(const std::string& title, const std::string& description,
              const std::string& rewardIcon, int rewardValue, const std::string& status,
              const std::string& icon);
    bool Unlocked() const { return _unlocked; }

  private:
    bool _unlocked = false;
};

// The list of every achievement: locked ones first, each group by statistic (text
// order) and then by the value required.
class SubMenu_Achievements : public SubMenu {
  public:
    static constexpr const char* ACHIEVEMENT_NAME_EXTENSION = "_name";
    static constexpr const char* ACHIEVEMENT_DESCRIPTION_EXTENSION = "_description";
    static constexpr const char* STATUS_TEMPLATE = "{0} / {1}";

    std::function<std::shared_ptr<Node>()> RowTemplate;
    Ref<ScrollView> Scroll;
    Ref<Node> ListContainer;
    Ref<Text> TitleText;

    SubMenu_Achievements() { SubMenuType = MainMenuSelect::Achievements; }
    void Activate() override;
    void Deactivate() override;
    // The records in list order.
    static std::vector<const Achievement*> SortedAchievements();
    const std::vector<Ref<AchievementItem>>& Rows() const { return _itemList; }

  private:
    void AddRow(const Achievement& achievement, bool unlocked, float progress,
                const std::string& icon);
    std::vector<Ref<AchievementItem>> _itemList;
    std::shared_ptr<int> _generation = std::make_shared<int>(0);  // stale loads are dropped
};

// One row of the collectables list: the bar of item slots and the reward.
class CollectionRow : public Component {
  public:
    // An item of the collection: its index and its picture (empty: not owned).
    struct IconEntry {
        int Index = 0;
        std::string Sprite;
    };
    Ref<Image> Background, Bar, RewardIcon;
    std::vector<Ref<Image>> IconList;  // the item slots in index order
    Ref<Text> Description, UnlockCount, RewardLabelText, RewardValueText;
    std::string BackgroundUnlocked = "menu_row_unlocked", BarUnlocked = "collection_bar_complete";

    void Fill(bool complete, const std::vector<IconEntry>& icons, const std::string& description,
              const std::string& rewardIcon, int rewardValue, const std::string& status);
    bool Filled() const { return _filled; }

  private:
    bool _filled = false;
};

class SubMenu_Collectables : public SubMenu {
  public:
    static constexpr const char* DEFAULT_DESCRIPTION = "???";
    static constexpr const char* STATUS_TEMPLATE = "{0} / {1}";

    std::function<std::shared_ptr<Node>()> RowTemplate;
    Ref<ScrollView> Scroll;
    Ref<Node> ListContainer;
    Ref<Text> TitleText;

    SubMenu_Collectables() { SubMenuType = MainMenuSelect::Collectables; }
    void Activate() override;
    void Deactivate() override;
    // The collections by their city's display index.
    static std::vector<const Collection*> SortedCollections();
    const std::map<std::string, Ref<CollectionRow>>& Rows() const { return _itemList; }

  private:
    void FillWhenComplete(const std::string& id);
    std::map<std::string, Ref<CollectionRow>> _itemList;  // collection id -> row
    std::map<std::string, std::vector<CollectionRow::IconEntry>> _entries;
    std::shared_ptr<int> _generation = std::make_shared<int>(0);
};

}  // namespace Kestrix
