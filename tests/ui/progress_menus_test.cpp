// The achievements and collectables lists and the inventory panel, filled from small
// fixture records and profiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "autoplay/HeadlessGame.h"
#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "ui/InventoryPanel.h"
#include "ui/ProgressMenus.h"
#include "ui/SubMenuTemplates.h"

namespace Kestrix::Testing {
namespace {

using Json = nlohmann::json;

// The id doubles as text key, name and picture name. The description deliberately differs from the
// string tables' text, so a test can tell which of the two a row has used.
Json AchievementRecord(const std::string& id, const std::string& stat, int required) {
    return {{"id", id},
            {"loc_key", id},
            {"description", "Record text of " + id},
            {"friendly_name", id},
            {"game_stat", stat},
            {"value_required", required},
            {"reward_type", "coins"},
            {"reward_value", 200},
            {"icon", "achievements/" + id + ".png"},
            {"icon_new", "achievements/new/" + id + ".png"}};
}

// Cities are displayed by the level they need.
Json CityRecord(const std::string& id, int level) {
    // The tests depend on the level: london at 1 is unlocked for the fixture's profile and comes
    // first, while paris at 5 is still locked.
    return {{"city", id},         {"friendly_name", id},   {"description", ""},
            {"image_prefix", id}, {"level_needed", level}, {"card_cost", 2},
            {"cards_number", 4},  {"asset_version", 1},    {"music", id},
            {"active", 1}};
}

// The JSON object keeps its members in key order: daub_master, first_bingo, first_daubs, odd_one.
// The achievements test expects another order, so that one can only come from the menu's own
// sorting.
Json Fixture() {
    Json data;
    // "first_daubs" and "daub_master" have texts in the string tables; "odd_one" has none.
    data["Achievements"] = {{"daub_master", AchievementRecord("daub_master", "daub", 1000)},
                            {"first_daubs", AchievementRecord("first_daubs", "daub", 100)},
                            {"first_bingo", AchievementRecord("first_bingo", "bingos", 1)},
                            {"odd_one", AchievementRecord("odd_one", "blackouts", 5)}};
    data["Cities"] = {{"paris", CityRecord("paris", 5)}, {"london", CityRecord("london", 1)}};
    data["Collections"] = Json::object();
    data["CollectionItems"] = Json::object();
    // The loop variable is a std::string because the list holds plain character pointers, which
    // could not be joined with "_item" by a plus sign.
    for (const std::string city : {"paris", "london"}) {
        data["Collections"][city] = {{"id", city},
                                     {"friendly_name", city},
                                     {"description", ""},
                                     {"reward_type", "chips"},
                                     {"reward_value", 30}};
        // Five items for each city, london_item0 to london_item4. The index is the slot an item
        // takes in its row, and the five are the total in "3 / 5".
        for (int i = 0; i < 5; ++i) {
            const std::string key = city + "_item" + std::to_string(i);
            data["CollectionItems"][key] = {{"id", key},
                                            {"collection_id", city},
                                            {"friendly_name", key},
                                            {"image", "collectables/" + key + ".png"},
                                            {"in_chest", true},
                                            {"index", i}};
        }
    }
    return data;
}

// A base class rather than a member of the fixture: bases are constructed before members and
// destroyed after them, so the sink is in place before the game is built and outlives it.
struct LogInMemory {
    LogInMemory() { Log::SetSink(&log); }
    MemoryLogSink log;
};

class ProgressMenus : public ::testing::Test, protected LogInMemory {
  protected:
    // SetData comes first, because the GetTypedData calls name only a set and its handler and
    // carry no data themselves. The cities are sorted once they are loaded. The English string
    // tables are needed for the titles and descriptions that the tests compare.
    ProgressMenus() : game(HeadlessGame::Options{}) {
        game.localization.Load(Paths::ContentDirectory() / "strings", "en");
        GameDataManager::SetData(Fixture());
        GameDataManager::GetTypedData("Achievements", GameDataManager::SetAchievementData);
        GameDataManager::GetTypedData("Cities", GameDataManager::SetCityData);
        GameDataManager::SortCityData();
        GameDataManager::GetTypedData("Collections", GameDataManager::SetCollectionData);
        GameDataManager::GetTypedData("CollectionItems", GameDataManager::SetCollectionItemData);
    }
    // This body runs before the members are destroyed, so the process-wide state is reset while
    // the game still exists.
    ~ProgressMenus() override { ProcessState::ResetAll(); }

    // Puts the built menu into the scene, steps once and activates it. Activate builds the rows
    // from the profile as it is then, so a test has to set progress, items and asset behaviour
    // before calling this. The reference belongs to a node of the scene and is good only as long
    // as that node.
    template <class T>
    T& Open(std::shared_ptr<Node> (*build)(bool)) {
        Node& node = game.platform.scene.Root().AddChild(build(false));
        game.platform.Step();
        T* menu = node.GetComponent<T>();
        menu->Activate();
        game.platform.Advance(0.1f);  // the pictures load
        return *menu;
    }
    // Reads the container's children instead of Rows(), so what gets compared is the order on
    // display. Children that are not achievement rows are passed over.
    std::vector<std::string> Titles(const SubMenu_Achievements& menu) {
        std::vector<std::string> titles;
        for (const auto& child : menu.ListContainer->Children()) {
            if (auto* row = child->GetComponent<AchievementItem>())
                titles.push_back(row->Title->text);
        }
        return titles;
    }
    UserData& Profile() { return Global::CurrentUserData(); }

    HeadlessGame game;
};

// Among the locked ones, "blackouts" comes before "daub", and within "daub" the required 100 comes
// before 1000. first_bingo would otherwise lead with "bingos", but being unlocked it goes to the
// end.
TEST_F(ProgressMenus, LockedAchievementsComeFirstByStatThenByTheValueRequired) {
    Profile().GetAchievementProgress("first_bingo").Unlocked = true;
    auto& menu = Open<SubMenu_Achievements>(SubMenuTemplates::BuildAchievements);
    std::vector<std::string> ids;
    for (const Achievement* a : SubMenu_Achievements::SortedAchievements()) ids.push_back(a->Id);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"odd_one", "first_daubs", "daub_master", "first_bingo"}));
    // The title "***INVALID***" is what a key without an entry in the string tables gives; odd_one
    // is in the fixture for this case.
    EXPECT_EQ(Titles(menu),
              (std::vector<std::string>{"***INVALID***", "Dauber", "Daub Master", "First Bingo"}));
    EXPECT_EQ(menu.TitleText->text, "Achievements");
}

// With first_bingo unlocked and therefore last, index 1 is first_daubs and index 3 is first_bingo.
// The value 37.9 tells cutting off from rounding, which would give 38. The locked row's
// description is the string table's, not the record's "Record text of first_daubs".
TEST_F(ProgressMenus, ARowShowsItsProgressRewardAndText) {
    Profile().GetAchievementProgress("first_daubs").Value = 37.9f;
    Profile().GetAchievementProgress("first_bingo").Unlocked = true;
    auto& menu = Open<SubMenu_Achievements>(SubMenuTemplates::BuildAchievements);
    ASSERT_EQ(menu.Rows().size(), 4u);
    const AchievementItem& locked = *menu.Rows()[1].Get();
    EXPECT_EQ(locked.Description->text, "Daub 100 squares.");
    EXPECT_EQ(locked.UnlockCount->text, "37 / 100") << "progress truncated";
    EXPECT_EQ(locked.RewardValueText->text, "200");
    EXPECT_EQ(locked.RewardIcon->sprite, "hud/coin_icon.png");
    EXPECT_EQ(locked.RewardLabelText->text, "Reward");
    EXPECT_EQ(locked.Background->sprite, "menu_row_locked");
    EXPECT_TRUE(locked.LockedIcon->ActiveSelf());
    const AchievementItem& unlocked = *menu.Rows()[3].Get();
    EXPECT_EQ(unlocked.UnlockCount->text, "Completed");
    EXPECT_EQ(unlocked.Background->sprite, "menu_row_unlocked");
    // An unlocked row takes its picture from the record's icon_new, not from icon.
    EXPECT_EQ(unlocked.Icon->sprite, "achievements/new/first_bingo.png");
    EXPECT_FALSE(unlocked.LockedIcon->ActiveSelf());
}

// Nothing is unlocked here, so first_bingo leads and odd_one is second. The assertion pins that
// position first, since the row is then looked up by index alone.
TEST_F(ProgressMenus, AMissingDescriptionKeyShowsTheRecordsOwnText) {
    auto& menu = Open<SubMenu_Achievements>(SubMenuTemplates::BuildAchievements);
    ASSERT_EQ(SubMenu_Achievements::SortedAchievements()[1]->Id, "odd_one");
    EXPECT_EQ(menu.Rows()[1]->Description->text, "Record text of odd_one");
}

TEST_F(ProgressMenus, AnUnlockedAchievementWhoseIconFailsToLoadHasNoRow) {
    // This has to come before Open, which both builds the rows and lets their pictures load. Of
    // the four records the three locked ones keep their rows.
    game.platform.assets.SetAcceptAll(false);
    Profile().GetAchievementProgress("first_bingo").Unlocked = true;
    auto& menu = Open<SubMenu_Achievements>(SubMenuTemplates::BuildAchievements);
    EXPECT_EQ(menu.Rows().size(), 3u);
}

// A step passes after Deactivate before the rows are checked, so they need not be gone within the
// call itself. On the way back there is no step: all four rows exist as soon as Activate returns.
TEST_F(ProgressMenus, LeavingDestroysTheRowsAndComingBackBuildsThemAgain) {
    auto& menu = Open<SubMenu_Achievements>(SubMenuTemplates::BuildAchievements);
    menu.Deactivate();
    game.platform.Step();
    EXPECT_TRUE(menu.Rows().empty());
    EXPECT_TRUE(menu.ListContainer->Children().empty());
    menu.Activate();
    EXPECT_EQ(menu.Rows().size(), 4u);
}

// ---- collectables ----------------------------------------------------------------------

TEST_F(ProgressMenus, CollectionsFollowTheirCitiesDisplayOrder) {
    auto& menu = Open<SubMenu_Collectables>(SubMenuTemplates::BuildCollectables);
    std::vector<std::string> ids;
    for (const Collection* c : SubMenu_Collectables::SortedCollections()) ids.push_back(c->Id);
    EXPECT_EQ(ids, (std::vector<std::string>{"london", "paris"}));
    ASSERT_EQ(menu.ListContainer->Children().size(), 2u);
    // Rows() is looked up by collection id and says nothing about position, so the display order
    // is read from the container's children.
    EXPECT_EQ(menu.ListContainer->Children()[0]->GetComponent<CollectionRow>(),
              menu.Rows().at("london").Get());
    EXPECT_EQ(menu.TitleText->text, "Collectables");
}

TEST_F(ProgressMenus, ThreeOfFiveShowsThreeOfFiveAndExactlyThoseIcons) {
    // The owned items leave gaps on purpose: slots 0, 2 and 4 must light up, which a row that
    // simply filled its first three slots would fail.
    for (int i : {0, 2, 4}) Profile().AddItem("london_item" + std::to_string(i), 1, false);
    auto& menu = Open<SubMenu_Collectables>(SubMenuTemplates::BuildCollectables);
    const CollectionRow& row = *menu.Rows().at("london").Get();
    ASSERT_TRUE(row.Filled());
    EXPECT_EQ(row.UnlockCount->text, "3 / 5");
    for (int i = 0; i < 5; ++i) {
        const bool owned = i % 2 == 0;
        // Compared in both directions: an owned slot must show its item's picture, and a slot
        // without its item must not.
        EXPECT_EQ(
            row.IconList[i]->sprite == "collectables/london_item" + std::to_string(i) + ".png",
            owned)
            << "slot " << i;
    }
    EXPECT_EQ(row.Description->text, "London") << "an unlocked city's name";
    EXPECT_EQ(row.RewardIcon->sprite, "hud/chip_icon.png");
    EXPECT_EQ(row.RewardValueText->text, "30");
}

// The profile is below the level 5 that paris needs, so the row is there but does not give away
// the city's name.
TEST_F(ProgressMenus, ACollectionOfALockedCityShowsQuestionMarks) {
    auto& menu = Open<SubMenu_Collectables>(SubMenuTemplates::BuildCollectables);
    EXPECT_EQ(menu.Rows().at("paris")->Description->text, "???");
}

TEST_F(ProgressMenus, ACompletedCollectionLightsUp) {
    for (int i = 0; i < 5; ++i) Profile().AddItem("london_item" + std::to_string(i), 1, false);
    // The collection is unlocked explicitly, so the test does not depend on the fifth item
    // completing it. The row then says "Completed" in place of "5 / 5".
    Profile().UnlockCollection("london");
    auto& menu = Open<SubMenu_Collectables>(SubMenuTemplates::BuildCollectables);
    const CollectionRow& row = *menu.Rows().at("london").Get();
    EXPECT_EQ(row.UnlockCount->text, "Completed");
    EXPECT_EQ(row.Background->sprite, "menu_row_unlocked");
    EXPECT_EQ(row.Bar->sprite, "collection_bar_complete");
}

// ---- the inventory panel ----------------------------------------------------------------

TEST_F(ProgressMenus, TheInventoryPanelCountsAndFollowsTheInventory) {
    // The four amounts all differ, so a count that lands in the wrong slot is noticed. The
    // power-up slot must show 3, not 4, because the elite one has a slot of its own.
    Profile().AddItem("key", 4, false);
    Profile().AddItem("time_extender", 2, false);
    Profile().AddItem("normal_powerup", 3, false);
    Profile().AddItem("elite_powerup", 1, false);
    auto& menu = Open<SubMenu_Achievements>(SubMenuTemplates::BuildAchievements);
    auto panels = menu.GetNode().GetComponentsInChildren<InventoryPanel>();
    ASSERT_EQ(panels.size(), 1u);
    InventoryPanel* panel = panels.front();
    Global::StartGame().Raise();  // the panel was made before the start signal
    EXPECT_EQ(panel->ItemKeys->Shown(), 4);
    EXPECT_EQ(panel->ItemTime->Shown(), 2);
    EXPECT_EQ(panel->ItemPowers->Shown(), 3) << "every power-up but the elite ones";
    EXPECT_EQ(panel->ItemElitePowers->Shown(), 1);
    EXPECT_EQ(panel->YourStuffText->text, "Your\nstuff");
    // No new signal and no reopening of the menu follows: the shown count has to change from the
    // AddItem call alone.
    Profile().AddItem("key", 1, false);
    EXPECT_EQ(panel->ItemKeys->Shown(), 5) << "follows every change";
    EXPECT_TRUE(game.platform.scene.TapNode(panel->GetNode()));
    ASSERT_NE(game.dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game.dialogs.GetActiveDialog()->Type, DialogScreenType::ItemTypes);
}

// The shipped content's achievements and collection items each name a picture the game's
// art has (a missing one is drawn as a checkerboard in the lists and the results).
TEST(ShippedContentPictures, EveryAchievementAndCollectionItemHasItsPicture) {
    // This test needs no game or fixture; it reads the content's JSON directly.
    const auto content = Paths::ContentDirectory();
    std::ifstream in(content / "static_data.json");
    const Json data = Json::parse(in);
    const std::pair<const char*, const char*> pictures[] = {
        {"Achievements", "icon_new"}, {"Achievements2", "icon_new"}, {"CollectionItems", "image"}};
    for (const auto& [set, field] : pictures) {
        // A set that was renamed or dropped has to fail here, as otherwise the lookup below would
        // throw instead of naming the set.
        ASSERT_TRUE(data.contains(set)) << set;
        for (const auto& [id, record] : data.at(set).items()) {
            // Records name a .png while the art directory holds .svg files, so a record's
            // "collectables/a.png" is looked for as "art/collectables/a.svg". The check does not
            // stop the loop, so one run lists every missing picture.
            std::filesystem::path name = record.at(field).get<std::string>();
            name.replace_extension(".svg");
            EXPECT_TRUE(std::filesystem::exists(content / "art" / name))
                << set << " " << id << ": " << name.string();
        }
    }
}

}  // namespace
}  // namespace Kestrix::Testing
