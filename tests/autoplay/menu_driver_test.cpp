// The autoplayer's way through the menus: into a round by the carousel and the card
// selection, and out through the results with their chests.
#include <gtest/gtest.h>

#include "autoplay/MenuDriver.h"
#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "support/MenuWorld.h"

namespace Kestrix {
namespace {

class MenuDriverTest : public Testing::MenuTest {};

TEST_F(MenuDriverTest, TapsIntoARoundOfTheChosenCityAndPaysAtTheCardSelection) {
    // The level is set to exactly what the city needs, so the lower bound itself must unlock it.
    SetLevel(GameDataManager::GetCityById("new_york").LevelNeeded);
    // The chips are added before the balance is read, so the later difference is the price alone.
    Profile().AddChips(50);
    const int chips = Profile().GetChips();
    MenuDriver menus(*game);
    std::string error;
    ASSERT_TRUE(menus.EnterRound("new_york", 3, error)) << error;
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::Game);
    EXPECT_EQ(game->Controller().GetCity()->CityName, "new_york");
    EXPECT_EQ(game->Controller().ActiveCards(), 3);
    // Three cards cost the city's CardCost plus 4 chips in all.
    EXPECT_EQ(Profile().GetChips(),
              chips - (GameDataManager::GetCityById("new_york").CardCost + 4));
}

// Without a raised level the city stays locked. The refusal must also fill in the error text, not
// just return false.
TEST_F(MenuDriverTest, ALockedCityIsRefused) {
    MenuDriver menus(*game);
    std::string error;
    EXPECT_FALSE(menus.EnterRound("new_york", 1, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(MenuDriverTest, OpensTheChestsWithTheKeysAndComesBackToTheMainMenu) {
    MenuDriver menus(*game);
    std::string error;
    ASSERT_TRUE(menus.EnterRound("san_francisco", 1, error)) << error;
    // The chests are put straight into the round, so the test doesn't depend on how it is played.
    game->Controller().AddChest();
    game->Controller().AddChest();
    const int keys = Profile().GetItemCount("key");
    // Two chests need two keys; with fewer, the count at the end could not drop by two.
    ASSERT_GE(keys, 2);
    game->Controller().FinishGame();
    ASSERT_TRUE(menus.FinishResults(error)) << error;
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
    EXPECT_EQ(game->Controller().GetChests(), 0);
    // Each chest opened uses up one key.
    EXPECT_EQ(Profile().GetItemCount("key"), keys - 2);
}

}  // namespace
}  // namespace Kestrix
