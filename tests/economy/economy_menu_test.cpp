// The economy in the main menu: the shop sub-menu behind the Shop tab and the "visitstore"
// link, the header's chips button on arrival, and a player short of chips sent to the slot
// machine when a free spin is there.
#include <gtest/gtest.h>

#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "economy/MainMenuGetChipsButton.h"
#include "economy/SpinForChipsDialogScreen.h"
#include "economy/SubMenu_Shop.h"
#include "gamedata/GameDataManager.h"
#include "support/MenuWorld.h"
#include "ui/CardSelection.h"
#include "ui/CityCarousel.h"
#include "ui/MainMenu.h"

namespace Kestrix {
namespace {

// Starts each test in the main menu with the user data reported as loaded. Advance lets time pass
// so that the screen can settle before a test looks at it.
class EconomyMenuTest : public Testing::MenuTest {
  protected:
    EconomyMenuTest() {
        GameDataManager::NotifyLoaded(GameDataLoadedFlag::UserDataLoaded);  // as a login does
        game->screens.ShowScreen(KestrixScreenType::MainMenu);
        Advance(1);
    }
    MainMenu& Menu() const { return *Find<MainMenu>(); }
    std::string SpinDialogTitle() const {
        auto* spin = dynamic_cast<SpinForChipsDialogScreen*>(game->dialogs.GetActiveDialog());
        return spin && spin->DialogTitle ? spin->DialogTitle->text : "(no spin dialog)";
    }
    // The free spin ready: its last one a day ago.
    void SpinReady() {
        // Changes one field in a copy of the stored fields and loads it back, so the rest of the
        // profile is kept. 86400 seconds are one day.
        ValueMap fields = Profile().StoredFields();
        fields.Set("lastRegenTime", Value(DateUtil::GetUTCTimeStampInSeconds() - 86400));
        Profile().Load(fields);
    }
};

TEST_F(EconomyMenuTest, TheShopTabAndTheStoreLinkShowTheShopOnItsPage) {
    SubMenu_Shop* shop = Find<SubMenu_Shop>();
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->Visible());
    Menu().OnTabReleased(MainMenuSelect::Shop);
    Advance(1);
    EXPECT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Shop);
    EXPECT_TRUE(shop->Visible());
    ASSERT_FALSE(shop->Rows().empty()) << "the shipped store's chips and coins";
    EXPECT_EQ(shop->Rows().front()->Item()->Category, "chips");

    // The event alone changes the page, with the shop already open.
    Global::ShopSelect().Raise(Store::ShopSelectEnum::Keys);
    EXPECT_EQ(shop->SelectedTab(), Store::ShopSelectEnum::Keys);
    // Leaves the shop first, so the link has to switch the tab itself. It also has to return from
    // Keys to the chips and coins page.
    Menu().OnTabReleased(MainMenuSelect::Solo);
    Advance(1);
    Global::DeepLinkCallback(std::string(BuildSettings::DEEP_LINK_BASE_URL) + "visitstore");
    Advance(1);
    EXPECT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Shop);
    EXPECT_EQ(shop->SelectedTab(), Store::ShopSelectEnum::ChipsCoins);
}

// The button turns Primary only after a refresh in the menu. The spin is made ready, then a round
// is started, and over a second there changes nothing; the same wait back in the menu does. The
// click then claims the spin and opens its dialog.
TEST_F(EconomyMenuTest, ArrivingAtTheMenuTheChipsButtonCountsDownOrPointsAtAReadySpin) {
    MainMenuGetChipsButton* button = Find<MainMenuGetChipsButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->CurrentMode(), MainMenuGetChipsButton::Mode::Secondary);
    SpinReady();
    game->StartSoloRound(1);
    Advance(1);
    Advance(1.1f);
    EXPECT_EQ(button->CurrentMode(), MainMenuGetChipsButton::Mode::Secondary)
        << "no refresh away from the menu";
    game->screens.ShowScreen(KestrixScreenType::MainMenu);
    Advance(1.1f);
    EXPECT_EQ(button->CurrentMode(), MainMenuGetChipsButton::Mode::Primary);
    button->OnClick();
    EXPECT_EQ(Profile().GetItemCount("spin"), 1);
    EXPECT_EQ(SpinDialogTitle(), "Spin for chips!");
}

TEST_F(EconomyMenuTest, AShortPlayerWithAReadyFreeSpinIsOfferedTheSlotMachine) {
    SpinReady();
    // Leaves exactly 1 chip, too little for the selection made below.
    Profile().AddChips(1 - Profile().GetChips());
    // The card is tapped first, and the selection it leads to is looked up afterwards.
    game->platform.scene.TapNode(*Find<SubMenu_Solo>()->IncomingContainer()->Find("Card"));
    Advance(1);
    Find<SubMenu_Solo_SelectCard>()->OnClick(1);
    EXPECT_EQ(Profile().GetChips(), 1) << "nothing charged";
    // The same dialog class as behind the chips button, but with a title for a player who ran
    // short.
    EXPECT_EQ(SpinDialogTitle(), "Need more chips?");
    EXPECT_EQ(Profile().GetItemCount("spin"), 1) << "the ready spin was claimed";
}

}  // namespace
}  // namespace Kestrix
