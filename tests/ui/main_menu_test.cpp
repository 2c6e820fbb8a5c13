// The main menu: the city carousel (stepping, its ends, swipes, locked cities), the
// card selection (enabled counts, costs, payment and refusals) and the arrival checks.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "autoplay/MenuDriver.h"
#include "backend/Global.h"
#include "economy/ShopDialogScreen.h"
#include "gamedata/GameDataManager.h"
#include "platform/scene/Controls.h"
#include "profile/UserData.h"
#include "round/ItemCounterButton.h"
#include "round/LevelMeter.h"
#include "round/RoundTemplates.h"
#include "support/MenuWorld.h"
#include "ui/CardSelection.h"
#include "ui/CityCarousel.h"
#include "ui/MainMenu.h"
#include "ui/MainMenuTemplates.h"
#include "ui/PopupManager.h"
#include "ui/ToastNotification.h"

namespace Kestrix {
namespace {

// The XP that level `level` needs.
int XpFor(int level) {
    // Level records are keyed by their number written as text. The lookup is dereferenced
    // unchecked, so `level` has to exist in the game data. XpRequired is a running total from
    // zero, not the gap from the level before.
    return GameDataManager::GetLevelById(std::to_string(level))->XpRequired;
}

// The constructor brings up the main menu and lets a second pass, so a test body starts with the
// menu on screen and its entry finished. The accessors look their component up at the time of the
// call and dereference it unchecked, so they are for use while the main menu is in the scene.
class MainMenuTest : public Testing::MenuTest {
  protected:
    MainMenuTest() {
        game->screens.ShowScreen(KestrixScreenType::MainMenu);
        Advance(1);
    }
    MainMenu& Menu() const { return *Find<MainMenu>(); }
    SubMenu_Solo& Carousel() const { return *Find<SubMenu_Solo>(); }
    SubMenu_Solo_SelectCard& Cards() const { return *Find<SubMenu_Solo_SelectCard>(); }
    // Waits out the slide and the input re-arm.
    void Settle() { Advance(1); }
    // DisplayIndex counts from 1, so the last city's index equals Cities() and not Cities() - 1.
    int Index() const { return Carousel().CurrentCity()->DisplayIndex; }
    // An unset reference and an inactive node both read as not shown.
    bool Shown(const Ref<Node>& node) const { return node.Get() && node->ActiveSelf(); }
    // The tap goes to the card inside the container that slid in last, through the scene's own
    // input path. Its result is not checked here, because the locked-city test uses the same
    // helper and expects the tap to lead nowhere; callers look at the active sub-menu instead.
    void TapCity() {
        Node* card = Carousel().IncomingContainer()->Find("Card");
        game->platform.scene.TapNode(*card);
        Settle();
    }
    void OpenCity(const std::string& name) {
        SetLevel(GameDataManager::GetCityById(name).LevelNeeded);
        while (Carousel().CurrentCity()->CityName != name) {
            Carousel().OnClickNextCityButton();
            Settle();
        }
        TapCity();
    }
    int Cities() const { return static_cast<int>(GameDataManager::CitiesDisplayOrder().size()); }
};

TEST_F(MainMenuTest, TheCarouselStartsAtTheFirstCityWithOnlyTheNextArrow) {
    EXPECT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Solo);
    EXPECT_EQ(Index(), 1);
    EXPECT_FALSE(Shown(Carousel().PreviousCityButton));
    EXPECT_TRUE(Shown(Carousel().NextCityButton));
}

TEST_F(MainMenuTest, StepsGoOneCityAtATimeAndStopAtBothEnds) {
    // The previous arrow is hidden at the first city, so the handler is called directly. That
    // tests the bound in the handler itself, not just the missing button.
    Carousel().OnClickPreviousCityButton();
    Settle();
    EXPECT_EQ(Index(), 1);
    // The first pass moves from 1 to 2 and the last one reaches Cities(). Settling inside the loop
    // matters: without it the next step would fall into the running slide and be dropped.
    for (int i = 2; i <= Cities(); ++i) {
        Carousel().OnClickNextCityButton();
        Settle();
        EXPECT_EQ(Index(), i);
    }
    EXPECT_FALSE(Shown(Carousel().NextCityButton));
    EXPECT_TRUE(Shown(Carousel().PreviousCityButton));
    Carousel().OnClickNextCityButton();
    Settle();
    EXPECT_EQ(Index(), Cities());
}

// The two calls have no time between them, so the second arrives while the first slide runs. The
// result is city 2; a queued second step would give 3.
TEST_F(MainMenuTest, AStepDuringTheSlideIsIgnored) {
    Carousel().OnClickNextCityButton();
    Carousel().OnClickNextCityButton();
    Settle();
    EXPECT_EQ(Index(), 2);
}

TEST_F(MainMenuTest, ASwipeLeftPastTheThresholdStepsAndAShortDragSnapsBack) {
    auto& scene = game->platform.scene;
    // The centre is taken once as a world point. The carousel may bring in another container after
    // a step, but the drags still begin at the same spot on screen.
    const Vec2 centre = Carousel().IncomingContainer()->WorldCenter();
    auto drag = [&](float dx) {
        scene.PointerDown(centre);
        // The drag is fed in ten equal moves, as a finger would give it: for dx = -150 the pointer
        // travels 15 units at a time before it is released at the full distance.
        for (int i = 1; i <= 10; ++i) scene.PointerMove({centre.x + dx * i / 10.0f, centre.y});
        scene.PointerUp({centre.x + dx, centre.y});
        Settle();
    };
    // The step threshold lies somewhere between the 150 units of this drag and the 700 of the next
    // ones. Changing it beyond either value means changing these distances too.
    drag(-150);
    EXPECT_EQ(Index(), 1) << "a short drag snaps back";
    EXPECT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Solo) << "and does not tap the city";
    // The strip must return to exactly 0, or the city would rest off centre after a cancelled
    // drag.
    EXPECT_FLOAT_EQ(Carousel().ButtonAnimator->position.x, 0);
    drag(-700);
    EXPECT_EQ(Index(), 2);
    drag(700);
    EXPECT_EQ(Index(), 1);
    // The carousel is back at the first city here, so even a drag well past the threshold has
    // nothing to step to.
    drag(700);
    EXPECT_EQ(Index(), 1) << "nothing before the first city";
}

TEST_F(MainMenuTest, ALockedCityShowsItsLockAndLevelAndCannotBeTapped) {
    Carousel().OnClickNextCityButton();
    Settle();
    const City& city = *Carousel().CurrentCity();
    // This is the premise of the test: the second city has to need more than a fresh profile's
    // level. If the game data opened it from the start, the checks below would be looking at an
    // unlocked card.
    ASSERT_GT(city.LevelNeeded, Profile().GetLevel());
    EXPECT_TRUE(Carousel().IsCurrentCityLocked());
    auto* card = Carousel().IncomingContainer()->GetComponent<CityCard>();
    EXPECT_EQ(card->CardImage->sprite, city.CityName + "_card_locked.png");
    EXPECT_TRUE(Shown(card->LockBadge));
    EXPECT_EQ(card->LevelText->text, std::to_string(city.LevelNeeded));
    TapCity();
    EXPECT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Solo);
}

TEST_F(MainMenuTest, ReachingTheLevelUnlocksTheCityOnTheNextShow) {
    Carousel().OnClickNextCityButton();
    Settle();
    SetLevel(Carousel().CurrentCity()->LevelNeeded);
    // Activate stands in for showing the sub-menu again. The card is examined after that call, so
    // the test asks for an up-to-date card on the next show and makes no demand on how it looks
    // between the level change and then.
    Carousel().Activate();
    EXPECT_FALSE(Carousel().IsCurrentCityLocked());
    auto* card = Carousel().IncomingContainer()->GetComponent<CityCard>();
    EXPECT_EQ(card->CardImage->sprite, Carousel().CurrentCity()->CityName + "_card.png");
    EXPECT_FALSE(Shown(card->LockBadge));
}

// A fresh profile has one open city and nothing collected. Both totals are read from the game's
// own data, so adding cities or collectables does not break the expectations.
TEST_F(MainMenuTest, TheCountersShowCollectionAndCities) {
    EXPECT_EQ(Carousel().UnlockedCitiesCountText->text, "1 / " + std::to_string(Cities()));
    const int total = Profile().GetTotalCollectionItems("san_francisco");
    EXPECT_EQ(Carousel().CollectablesCountText->text, "0 / " + std::to_string(total));
}

TEST_F(MainMenuTest, TheCityArrowsStandClearOfTheCountersOnPhonesAndTablets) {
    // The screens are built straight from the template, once for each layout, without being shown
    // by the game. The check therefore concerns the positions and sizes the template hands out.
    for (bool tablet : {false, true}) {
        auto screen = MainMenuTemplates::BuildMainMenuScreen(tablet);
        const Node* solo = screen->FindDescendant("SubMenu_Solo");
        ASSERT_TRUE(solo);
        const std::pair<const char*, const char*> sides[] = {
            {"NextCityButton", "UnlockedCities"}, {"PreviousCityButton", "Collectables"}};
        for (const auto& [arrowName, counterName] : sides) {
            const Node* arrow = solo->FindDescendant(arrowName);
            const Node* counter = solo->FindDescendant(counterName);
            ASSERT_TRUE(arrow && counter);
            // Two boxes side by side are clear of each other when their centres are at least half
            // the sum of their widths apart: widths of 100 and 60 need a distance of 80. The
            // positions are compared as they stand, so arrow and counter have to be placed in the
            // same coordinate space.
            EXPECT_GE(std::abs(arrow->position.x - counter->position.x),
                      (arrow->size.x + counter->size.x) / 2)
                << arrowName << (tablet ? " on tablets" : " on phones");
        }
    }
}

TEST_F(MainMenuTest, TheCardCountsStandAboveTheTabBarOnPhonesAndTablets) {
    for (bool tablet : {false, true}) {
        auto screen = MainMenuTemplates::BuildMainMenuScreen(tablet);
        const Node* tabs = screen->FindDescendant("Tabs");
        const Node* last = screen->FindDescendant("Button_SelectCard_7");
        ASSERT_TRUE(tabs && last);
        // With y growing downwards, the left side is the bottom edge of the last count button and
        // the right side is the top edge of the tab bar. Touching edges are allowed.
        EXPECT_LE(last->position.y + last->size.y / 2, tabs->position.y - tabs->size.y / 2)
            << (tablet ? "on tablets" : "on phones");
    }
}

// A node's rectangle on the canvas (unrotated nodes).
std::pair<Vec2, Vec2> CanvasRect(const Node& node) {
    // Two opposite corners are carried to the canvas and then sorted by axis, because a negative
    // scale swaps them: a corner at -50 may land at 50. With a rotation two corners would no
    // longer give the bounds.
    const Affine world = node.WorldTransform();
    const Vec2 a = world.Apply(node.RectMin()), b = world.Apply(node.RectMax());
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// The comparisons are strict, so boxes that merely share an edge do not overlap: for 0 to 10 and
// 10 to 20 the test 10 < 10 fails.
bool Overlap(const Node& a, const Node& b) {
    const auto [aMin, aMax] = CanvasRect(a);
    const auto [bMin, bMax] = CanvasRect(b);
    return aMin.x < bMax.x && bMin.x < aMax.x && aMin.y < bMax.y && bMin.y < aMax.y;
}

// The parameter chooses the layout, true for tablet and false for phone. It goes both to the base
// fixture and, in the test, to the round's template, so the toast and the headers belong to the
// same kind of device.
class ToastPlace : public Testing::MenuTest, public ::testing::WithParamInterface<bool> {
  protected:
    ToastPlace() : MenuTest(GetParam()) {
        game->screens.ShowScreen(KestrixScreenType::MainMenu);
        Advance(1);
    }
};

TEST_P(ToastPlace, AnOrdinaryToastStandsClearOfTheMenusAndTheRoundsHeader) {
    ToastNotification* toast = ToastNotification::CreateToaster("+1 key", 5);
    Advance(1);  // it has dropped in
    auto round = RoundTemplates::BuildGameScreen(GetParam());
    // The list borrows its nodes: some belong to the shown menu, the others to `round`, which has
    // to stay alive until the loop at the end is done.
    std::vector<const Node*> header;
    for (const auto& child : Find<MainMenuHeader>()->GetNode().Children())
        header.push_back(child.get());
    for (auto* counter : round->GetComponentsInChildren<ItemCounterButton>())
        header.push_back(&counter->GetNode());
    header.push_back(&round->GetComponentsInChildren<LevelMeter>().front()->GetNode());
    // The loop below passes without a word on an empty list. This lower bound makes sure the
    // lookups really gathered the header items before their overlap is judged.
    ASSERT_GE(header.size(), 8u);
    for (const Node* item : header) EXPECT_FALSE(Overlap(toast->GetNode(), *item)) << item->Name();
}

// Bool() yields false and true, and the lambda turns them into the suffixes Phone and Tablet in
// the test names.
INSTANTIATE_TEST_SUITE_P(MainMenu, ToastPlace, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });

TEST_F(MainMenuTest, TappingAnOpenCityLeadsToItsCardSelection) {
    TapCity();
    EXPECT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Solo_SelectCard);
    EXPECT_EQ(game->Controller().GetCity()->CityName, "san_francisco");
    EXPECT_EQ(Cards().TitleImage->sprite, "san_francisco_title.png");
    // The way back goes through the global event, the same route other code uses to switch
    // sub-menus.
    Global::MainMenuSelectEvent().Raise(MainMenuSelect::Solo);
    Settle();
    EXPECT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Solo);
}

TEST_F(MainMenuTest, TheNewestUnlockedCityDecidesHowManyCardsAndTheSelectedCityTheirCost) {
    // Chicago is open (5 cards); the player picks New York (3 chips a card).
    SetLevel(GameDataManager::GetCityById("chicago").LevelNeeded);
    Carousel().OnClickNextCityButton();
    Settle();
    // The rest depends on the carousel's order. If the second city were not New York, the costs
    // below would be compared with the wrong city.
    ASSERT_EQ(Carousel().CurrentCity()->CityName, "new_york");
    TapCity();
    const City& ny = GameDataManager::GetCityById("new_york");
    for (int i = 0; i < 8; ++i) {
        SelectCardButton* button = Cards().CardButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->IsEnabled(), i < 5) << i;
        // The first card costs the city's CardCost and each further card adds 2. With a CardCost
        // of 3 the eight labels run 3, 5, 7 and so on up to 17. They are checked on closed counts
        // as well as on open ones.
        EXPECT_EQ(button->Label->text,
                  "<sprite name=\"chip_icon\">" + std::to_string(ny.CardCost + 2 * i));
    }
}

TEST_F(MainMenuTest, ADisabledCountShowsTheLevelThatOpensItAndAnOpenOneNone) {
    // The shipped cities open 5 cards at Chicago, 6 at London, 7 at Cairo, 8 at Tokyo.
    SetLevel(GameDataManager::GetCityById("chicago").LevelNeeded);
    TapCity();
    // The table covers both sides of the limit: 5 is the last open count and 6 the first closed
    // one, and each closed count names a different city.
    const struct {
        int cards;
        const char* city;  // whose level opens the count; none when it is open
    } cases[] = {{4, nullptr}, {5, nullptr}, {6, "london"}, {7, "cairo"}, {8, "tokyo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards);
        // Buttons are indexed from 0, so the button for 6 cards is CardButton(5).
        const SelectCardButton& button = *Cards().CardButton(c.cards - 1);
        // The badge has to exist on open counts too, where it is merely inactive. The level text
        // is compared for closed counts alone.
        ASSERT_NE(button.LockBadge.Get(), nullptr);
        EXPECT_EQ(button.LockBadge->ActiveSelf(), c.city != nullptr);
        if (c.city) {
            EXPECT_EQ(button.LevelText->text,
                      std::to_string(GameDataManager::GetCityById(c.city).LevelNeeded));
        }
    }
}

TEST_F(MainMenuTest, BackFromARoundTheCardSelectionOpensTheCountsItsLevelUpsOpened) {
    TapCity();
    Profile().AddChips(50);
    // The fifth count must start out closed, or finding it open at the end would prove nothing.
    ASSERT_FALSE(Cards().CardButton(4)->IsEnabled());
    ASSERT_TRUE(game->platform.scene.TapNode(Cards().CardButton(0)->GetNode()));
    // The round starts some time after the tap. The loop leaves as soon as it has, and the cap of
    // 600 steps keeps a round that fails to start from hanging the test.
    for (int i = 0; i < 600 && !game->Controller().HasStarted(); ++i) Step();
    // XpFor gives the total that the level needs, so adding all of it reaches Chicago's level
    // whatever XP the profile already holds. It has to come before FinishGame, which is when the
    // round's XP reaches the profile.
    game->Controller().AddXp(XpFor(GameDataManager::GetCityById("chicago").LevelNeeded));
    game->Controller().FinishGame();
    std::string error;
    ASSERT_TRUE(MenuDriver(*game).FinishResults(error)) << error;
    ASSERT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Solo_SelectCard);
    EXPECT_TRUE(Cards().CardButton(4)->IsEnabled()) << "Chicago's fifth card";
    EXPECT_FALSE(Cards().CardButton(4)->LockBadge->ActiveSelf());
}

TEST_F(MainMenuTest, ExactlyTheCostPaysAndStartsTheRound) {
    TapCity();
    const int cost = SubMenu_Solo_SelectCard::Cost(*game->Controller().GetCity(), 2);
    // AddChips takes a signed difference, so this leaves exactly `cost` chips whether the profile
    // started with more or fewer.
    Profile().AddChips(cost - Profile().GetChips());
    Cards().OnClick(2);
    EXPECT_EQ(Profile().GetChips(), 0);
    // The charge and the number of cards are in place as soon as the click returns, while the
    // screen change needs the time that passes next.
    EXPECT_EQ(game->Controller().ActiveCards(), 2);
    Advance(1);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::Game);
}

TEST_F(MainMenuTest, ShortOfChipsNothingIsChargedAndTheChipsOfferShows) {
    TapCity();
    // The balance is set to one chip. The test relies on a single card in the first city costing
    // more than that.
    Profile().AddChips(1 - Profile().GetChips());
    Cards().OnClick(1);
    EXPECT_EQ(Profile().GetChips(), 1);
    ASSERT_NE(game->dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game->dialogs.GetActiveDialog()->Type, DialogScreenType::NeedMoreChips);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

TEST_F(MainMenuTest, ASecondTapBeforeTheMenuIsEnteredAgainDoesNothing) {
    TapCity();
    // With this many chips, a second click that charges nothing cannot be explained by a lack of
    // funds. No time passes between the two clicks, so the second one meets a menu that is already
    // leaving.
    Profile().AddChips(100);
    const int before = Profile().GetChips();
    const int cost = SubMenu_Solo_SelectCard::Cost(*game->Controller().GetCity(), 1);
    Cards().OnClick(1);
    Cards().OnClick(1);
    EXPECT_EQ(Profile().GetChips(), before - cost);
}

// This is the counterpart of the ignored second tap: whatever blocks it has to be cleared on each
// return to the menu. Ten rounds in a row would stop at the second if the block stayed.
TEST_F(MainMenuTest, RoundsBackToBackFromTheResultsCardSelectionEachStartAndPay) {
    TapCity();
    Profile().AddChips(500);
    MenuDriver menus(*game);
    std::string error;
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Solo_SelectCard);
        // The balance is read afresh in each pass, so chips gained from the round before or from
        // its results do not upset the comparison.
        const int chips = Profile().GetChips();
        ASSERT_TRUE(game->platform.scene.TapNode(Cards().CardButton(0)->GetNode()));
        Advance(1);
        ASSERT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::Game);
        EXPECT_EQ(Profile().GetChips(), chips - Cards().Cost(*game->Controller().GetCity(), 1));
        for (int i = 0; i < 600 && !game->Controller().HasStarted(); ++i) Step();
        game->Controller().FinishGame();
        ASSERT_TRUE(menus.FinishResults(error)) << error;
    }
}

TEST_F(MainMenuTest, ADisabledCountIsNotSold) {
    TapCity();
    // The chips are added so that the price cannot be the reason for the refusal.
    Profile().AddChips(100);
    const int before = Profile().GetChips();
    Cards().OnClick(8);  // san francisco's newest-city limit is 4
    EXPECT_EQ(Profile().GetChips(), before);
}

// The counts go down from 10 to 0, so the badge has to replace its text and then hide again. At 0
// just the badge's visibility is checked, not its text.
TEST_F(MainMenuTest, TheSocialBadgeCountsUpToNinePlus) {
    Menu().UpdateAlertNum(10);
    EXPECT_TRUE(Menu().SocialBadge->ActiveSelf());
    EXPECT_EQ(Menu().SocialBadgeText->text, "9+");
    Menu().UpdateAlertNum(3);
    EXPECT_EQ(Menu().SocialBadgeText->text, "3");
    Menu().UpdateAlertNum(0);
    EXPECT_FALSE(Menu().SocialBadge->ActiveSelf());
}

TEST_F(MainMenuTest, TheTabsOfferOnlyTheSubMenusTheMenuHolds) {
    for (auto& tab : Menu().Tabs) {
        const bool held = Menu().GetSubMenuContentByType(tab->submenu) != nullptr;
        EXPECT_EQ(tab->GetNode().ActiveSelf(), held) << ToString(tab->submenu);
    }
    // The loop walks the numeric values from 0 to Settings. It relies on Settings being the
    // highest value; a sub-menu added after it would not be visited until this bound is moved.
    for (int t = 0; t <= static_cast<int>(MainMenuSelect::Settings); ++t) {
        const auto missing = static_cast<MainMenuSelect>(t);
        // Sub-menus that exist are skipped, because raising one would switch the menu away from
        // Solo and spoil the checks for the values that follow.
        if (Menu().GetSubMenuContentByType(missing)) continue;
        Global::MainMenuSelectEvent().Raise(missing);
        EXPECT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Solo) << ToString(missing);
        EXPECT_TRUE(Menu().Interactable()) << "a missing sub-menu leaves the menu usable";
    }
}

struct OptionCase {
    // The number that ends the option's node name, as in Option_0.
    int option;
    MainMenuSelect target;
};

class MainMenuOptions : public MainMenuTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(MainMenuOptions, EachOptionOpensItsSubMenuAndCloses) {
    Menu().OnClickOptionsButton();
    // The dialog needs time to open before its options can be found and tapped.
    game->platform.Advance(0.5f);
    DialogScreen* dialog = game->dialogs.GetActiveDialog();
    ASSERT_NE(dialog, nullptr);
    Node* option = dialog->GetNode().FindDescendant("Option_" + std::to_string(GetParam().option));
    ASSERT_NE(option, nullptr);
    ASSERT_TRUE(game->platform.scene.TapNode(*option));
    game->platform.Advance(1);
    EXPECT_EQ(game->dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(Menu().ActiveSubMenu(), GetParam().target);
    SubMenu* shown = Menu().GetSubMenuContentByType(GetParam().target);
    ASSERT_NE(shown, nullptr);
    // Being the active type is not enough: the sub-menu also has to be visible and to accept
    // input, which would fail if its transition were cut short.
    EXPECT_TRUE(shown->Visible());
    EXPECT_TRUE(shown->Interactable());
}

TEST_P(MainMenuOptions, ItsSubMenuLightsNoTabAndItsBackButtonLeadsToTheCities) {
    Global::MainMenuSelectEvent().Raise(GetParam().target);
    Advance(1);
    // These sub-menus are reached from the options, not from the tab bar, so no tab may stay lit,
    // Solo's included. After the back button exactly Solo's tab is lit again.
    for (auto& tab : Menu().Tabs) EXPECT_FALSE(tab->Selected()) << ToString(tab->submenu);
    Node* back = Menu().GetSubMenuContentByType(GetParam().target)->GetNode().Find("BackButton");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(game->platform.scene.TapNode(*back));
    Advance(1);
    EXPECT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Solo);
    for (auto& tab : Menu().Tabs)
        EXPECT_EQ(tab->Selected(), tab->submenu == MainMenuSelect::Solo) << ToString(tab->submenu);
}

INSTANTIATE_TEST_SUITE_P(MainMenu, MainMenuOptions,
                         ::testing::Values(OptionCase{0, MainMenuSelect::Achievements},
                                           OptionCase{1, MainMenuSelect::Collectables},
                                           OptionCase{2, MainMenuSelect::Settings}));

TEST_F(MainMenuTest, TheWheelScrollsTheAchievementsUnderThePointer) {
    Global::MainMenuSelectEvent().Raise(MainMenuSelect::Achievements);
    Advance(1);
    SubMenu* achievements = Menu().GetSubMenuContentByType(MainMenuSelect::Achievements);
    ScrollView* list = achievements->GetNode().GetComponentsInChildren<ScrollView>().front();
    // A list that fits its view has no room to scroll, and the wheel check below would then fail
    // for a reason unrelated to the wheel.
    ASSERT_GT(list->MaxOffset(), 0) << "the shipped achievements fill more than the view";
    // Wheel and offset have opposite signs: turning by -2 moves the list forward by two steps.
    game->platform.scene.PointerWheel(list->GetNode().WorldCenter(), -2);
    EXPECT_FLOAT_EQ(list->Offset(), 2 * Scene::WHEEL_STEP);
}

// The option tests call the handler directly, so this one taps the node and covers the link from
// the button to that handler.
TEST_F(MainMenuTest, TheOptionsButtonOpensTheOptions) {
    Node* button = Menu().GetNode().FindDescendant("OptionsButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(game->platform.scene.TapNode(*button));
    ASSERT_NE(game->dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game->dialogs.GetActiveDialog()->Type, DialogScreenType::Options);
}

TEST_F(MainMenuTest, TheItemCountersOpenTheShopsPageOrInARoundItsDialog) {
    // The vector is declared before the subscription whose handler captures it by reference.
    // Locals are destroyed in reverse order, so the subscription goes first.
    std::vector<Store::ShopSelectEnum> pages;
    Subscription shop =
        Global::ShopSelect().Subscribe([&](Store::ShopSelectEnum page) { pages.push_back(page); });
    ASSERT_NE(Menu().GetSubMenuContentByType(MainMenuSelect::Shop), nullptr);
    ASSERT_TRUE(game->platform.scene.TapNode(Find<MainMenuHeader>()->Coins->GetNode()));
    Advance(1.0f);
    EXPECT_EQ(game->dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(Menu().ActiveSubMenu(), MainMenuSelect::Shop);
    // Comparing the whole vector also demands that the page was announced exactly once.
    EXPECT_EQ(pages, std::vector<Store::ShopSelectEnum>{Store::ShopSelectEnum::ChipsCoins});
    // The round's power-up counter: the power-ups.
    game->StartSoloRound(1);
    Advance(3);
    for (auto* counter : game->Screen().GetNode().GetComponentsInChildren<ItemCounterButton>()) {
        if (counter->Kind != GameController::ItemCounterSelect::Powers) continue;
        ASSERT_TRUE(game->platform.scene.TapNode(counter->GetNode()));
    }
    ASSERT_NE(game->dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game->dialogs.GetActiveDialog()->Type, DialogScreenType::ShopPowerups);
}

TEST_F(MainMenuTest, InARoundEachCounterOpensTheShopOfItsOwnItems) {
    using Kind = GameController::ItemCounterSelect;
    game->StartSoloRound(1);
    Advance(3);
    const struct {
        Kind counter;
        const char* category;
    } cases[] = {{Kind::Chips, "chips"}, {Kind::Coins, "coins"}, {Kind::Powers, "powerups"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        for (auto* counter :
             game->Screen().GetNode().GetComponentsInChildren<ItemCounterButton>()) {
            if (counter->Kind != c.counter) continue;
            ASSERT_TRUE(game->platform.scene.TapNode(counter->GetNode()));
        }
        // The cast gives null both when no dialog is open and when the open one is of another
        // type, so the assertion below covers the two cases.
        auto* shop = dynamic_cast<ShopDialogScreen*>(game->dialogs.GetActiveDialog());
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->ItemCategory, c.category);
        EXPECT_FALSE(shop->Rows().empty());
        EXPECT_EQ(shop->DialogTitle->text, "") << "a counter's shop is no call for chips";
        // The dialog has to be gone before the next pass; otherwise it could cover the next
        // counter or be mistaken for the dialog which that counter opens.
        game->dialogs.CloseDialog();
        Advance(1);
    }
}

TEST_F(MainMenuTest, FourChipsOrFewerQueueTheOutOfChipsPopup) {
    struct Case {
        int chips;
        bool queued;
    };
    // The values 4 and 5 stand on either side of the limit, and 0 makes sure that an empty balance
    // counts as low too.
    for (const Case c : {Case{4, true}, Case{0, true}, Case{5, false}}) {
        // The popup manager's state is shared and would outlast a pass, so each case starts from a
        // cleared one.
        PopupManager::Reset();
        Profile().AddChips(c.chips - Profile().GetChips());
        EXPECT_EQ(MainMenuScreen::ConditionallyQueueNoChipsPopup(), c.queued) << c.chips;
    }
}

TEST_F(MainMenuTest, TheMaxXpPopupWaitsForTheCapAndThenShowsOnce) {
    EXPECT_FALSE(MainMenuScreen::ConditionallyQueueMaxXpPopup());
    // Adding the whole maximum on top of what the profile holds reaches the cap from any start,
    // which is why the next line asks for at least the maximum.
    Profile().AddXp(UserData::GetMaxXP());
    ASSERT_GE(Profile().GetXp(), UserData::GetMaxXP());
    EXPECT_TRUE(MainMenuScreen::ConditionallyQueueMaxXpPopup());
    PopupManager::Flush(PopupManager::PopupGroup::MAIN_MENU);
    ASSERT_NE(game->dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game->dialogs.GetActiveDialog()->Type, DialogScreenType::LevelLockReached);
    // The queue is cleared before asking again, so the refusal comes from the popup having been
    // seen and not from an entry still waiting.
    PopupManager::Reset();
    EXPECT_FALSE(MainMenuScreen::ConditionallyQueueMaxXpPopup()) << "seen, and no update out";
}

TEST_F(MainMenuTest, TheHeaderShowsTheProfile) {
    SetLevel(3);
    // Half of the gap between the two thresholds is added to a profile at the start of level 3. If
    // level 3 needed 100 XP and level 4 needed 200, this would add 50 and fill the bar to 0.5. The
    // tolerance below takes up the rounding of the integer division.
    Profile().AddXp((XpFor(4) - XpFor(3)) / 2);
    Profile().AddChips(7);
    Step();
    auto* header = Find<MainMenuHeader>();
    EXPECT_EQ(header->Chips->AmountText->text, std::to_string(Profile().GetChips()));
    auto* meter = Find<MainMenu>()->GetNode().GetComponentsInChildren<LevelMeter>().front();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->LevelText->text, "3");
    EXPECT_NEAR(meter->Bar->scale.x, 0.5f, 0.01f);
}

TEST_F(MainMenuTest, TheLevelMeterStandsWhereTheXpIs) {
    // The fill is the share of the way from this level's threshold to the next. If level 2 needed
    // 100 XP, 99 would be level 1 at 0.99 and 100 would be level 2 at 0, so the bar empties at the
    // very point where the level rises.
    const struct {
        int xp, level;
        float fill;
    } cases[] = {
        {0, 1, 0},
        {XpFor(2) - 1, 1, 1.0f - 1.0f / static_cast<float>(XpFor(2))},
        {XpFor(2), 2, 0},
        {(XpFor(2) + XpFor(3)) / 2, 2, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xp);
        const auto standing = LevelMeter::StandingFor(c.xp);
        ASSERT_TRUE(standing.has_value());
        EXPECT_EQ(standing->Level, c.level);
        EXPECT_NEAR(standing->Fill, c.fill, 0.01f);
    }
    // The highest LevelIndex is searched for, so the order in which the map holds its records does
    // not matter.
    int last = 1;
    for (const auto& [key, record] : GameDataManager::GetLevels())
        last = std::max(last, record->LevelIndex);
    // Beyond the last threshold there is no next level to measure against: the level stays and the
    // bar reads full.
    EXPECT_EQ(LevelMeter::StandingFor(XpFor(last) + 5)->Level, last);
    EXPECT_FLOAT_EQ(LevelMeter::StandingFor(XpFor(last) + 5)->Fill, 1) << "the last level";
}

TEST_F(MainMenuTest, TheRoundsLevelMeterShowsTheProfilesXpAndMovesOnceTheRoundsXpLands) {
    SetLevel(2);
    game->StartSoloRound(1);
    Advance(3);
    auto* meter = game->Screen().GetNode().GetComponentsInChildren<LevelMeter>().front();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->LevelText->text, "2") << "where the profile stands";
    EXPECT_NEAR(meter->Bar->scale.x, 0, 0.01f);
    // Together the two amounts make one and a quarter of the gap from level 2 to level 3. Once
    // they land, the profile should stand in level 3 with the quarter left over.
    game->Controller().AddXp((XpFor(3) - XpFor(2)) / 4);
    game->Controller().AddXp(XpFor(3) - XpFor(2));
    Step();
    EXPECT_EQ(meter->LevelText->text, "2") << "the round's XP is not the profile's yet";
    EXPECT_NEAR(meter->Bar->scale.x, 0, 0.01f);
    game->Controller().FinishGame();
    Step();
    EXPECT_EQ(Profile().GetLevel(), 3);
    EXPECT_EQ(meter->LevelText->text, "3");
    // The division is done on integers before the cast, so it rounds just as the amount added
    // above did. The leftover is then measured against the next gap: with gaps of 100 and 200, 25
    // / 200 gives 0.125.
    const float quarter = static_cast<float>((XpFor(3) - XpFor(2)) / 4);
    EXPECT_NEAR(meter->Bar->scale.x, quarter / static_cast<float>(XpFor(4) - XpFor(3)), 0.01f)
        << "the landed XP counted once";
}

}  // namespace
}  // namespace Kestrix
