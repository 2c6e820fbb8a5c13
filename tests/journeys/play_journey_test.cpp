// A returning player's journeys, by clicks and keys in the window on the game's own
// backend: solo rounds back to back from the results' card selection; the shop, a test
// purchase and the slot machine; a versus game made and played; the settings changed —
// each followed by a restart that must show all of it.
#include <gtest/gtest.h>

#include "Journey.h"
#include "JourneyFixture.h"
#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "economy/ShopItem.h"
#include "economy/SpinForChipsDialogScreen.h"
#include "economy/SubMenu_Shop.h"
#include "gamedata/GameDataManager.h"
#include "profile/UserData.h"
#include "ui/CardSelection.h"
#include "ui/SocialMenu.h"
#include "ui/SubMenu_Settings.h"

namespace Kestrix::Testing {
namespace {

class PlayJourney : public JourneyFixture {
  protected:
    // A new player past the consent and the tutorial, on the main menu.
    void StartPastTheTutorial() {
        Start();
        ASSERT_TRUE(journey->GoTo(Stop::MainMenu)) << journey->failure;
        ASSERT_TRUE(Kept::Now().tutorialDone);
    }
    UserData& Profile() { return Global::CurrentUserData(); }
    // Restarts and expects to find `kept` on the main menu.
    void ExpectKeptOverARestart(const Kept& kept) {
        ASSERT_TRUE(game->Settle());
        Restart();
        EXPECT_EQ(journey->Arrival(), "main_menu");
        EXPECT_EQ(Kept::Now(), kept);
        ExpectNoErrorLogged();
    }
};

// After a round the menu comes back on the card selection; a player plays again from there.
TEST_F(PlayJourney, TenSoloRoundsBackToBackFromTheResultsCardSelection) {
    StartPastTheTutorial();
    ASSERT_TRUE(journey->GoTo(Stop::Results)) << journey->failure;
    const City& first = *GameDataManager::GetCityByDisplayIndex(1);
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(journey->GoTo(Stop::CardSelection)) << journey->failure;
        const int chips = Profile().GetChips();
        ASSERT_GE(chips, SubMenu_Solo_SelectCard::Cost(first, 1)) << "chips for the round";
        SelectCardButton* one = Scene::FindFirst<SubMenu_Solo_SelectCard>()->CardButton(0);
        ASSERT_TRUE(journey->Tap(&one->GetNode()));
        ASSERT_TRUE(game->RunUntil([&] { return journey->At(Stop::SoloRound); }, 10))
            << "the card did not start a round: " << journey->Where();
        EXPECT_EQ(Profile().GetChips(), chips - SubMenu_Solo_SelectCard::Cost(first, 1));
        ASSERT_TRUE(journey->GoTo(Stop::Results)) << journey->failure;
    }
    ExpectNoErrorLogged();
}

// The shop's rows and a test purchase with its confirmation, then the slot machine's spin.
TEST_F(PlayJourney, TheShopATestPurchaseAndTheSlotMachineAreKept) {
    StartPastTheTutorial();
    ASSERT_TRUE(journey->GoTo(Stop::Shop)) << journey->failure;
    SubMenu_Shop& shop = *Scene::FindFirst<SubMenu_Shop>();
    ShopItem* bought = nullptr;
    for (const auto& row : shop.Rows()) {
        ShopItem* item = row.Get();
        if (item && item->Item() && item->Item()->Currency == "iap" &&
            item->Item()->Category == "chips" && item->BuyButton->GetNode().ActiveInHierarchy()) {
            bought = item;
            break;
        }
    }
    ASSERT_NE(bought, nullptr) << "a chips pack for real money in the shop";
    const int amount = static_cast<int>(bought->Item()->Amount);
    const int chips = Profile().GetChips();
    ASSERT_TRUE(journey->Tap(&bought->BuyButton->GetNode()));
    // The sandbox store's confirmation: buy.
    ASSERT_TRUE(game->RunUntil([&] {
        DialogScreen* top = game->Game().dialogs.GetActiveDialog();
        return top && top->Shown() && top->ButtonNode(KestrixButtonType::DialogAccept);
    }));
    game->Player().Shoot("journey_test_purchase_confirmation");
    journey->Tap(
        game->Game().dialogs.GetActiveDialog()->ButtonNode(KestrixButtonType::DialogAccept));
    ASSERT_TRUE(game->RunUntil([&] { return Profile().GetChips() == chips + amount; }))
        << "the pack's chips arrived";
    ASSERT_TRUE(game->Settle());

    ASSERT_TRUE(journey->GoTo(Stop::SlotMachine)) << journey->failure;
    auto* machine = dynamic_cast<SpinForChipsDialogScreen*>(game->Game().dialogs.GetActiveDialog());
    ASSERT_NE(machine, nullptr);
    const int spins = Profile().GetItemCount("spin");
    if (spins > 0) {
        const int before = Profile().GetChips();
        ASSERT_TRUE(journey->Tap(&machine->SpinButton->GetNode()));
        ASSERT_TRUE(game->RunUntil([&] {
            return Profile().GetItemCount("spin") < spins && !machine->Machine()->IsSpinning();
        })) << "the spin was spent and the reels stopped";
        EXPECT_GE(Profile().GetChips(), before);
    }
    game->Player().Shoot("journey_slot_machine");
    ASSERT_TRUE(journey->GoTo(Stop::MainMenu)) << journey->failure;
    ExpectKeptOverARestart(Kept::Now());
}

TEST_F(PlayJourney, AVersusGameMadeAndPlayedIsListedAfterARestart) {
    StartPastTheTutorial();
    const int chips = Profile().GetChips();
    ASSERT_TRUE(journey->GoTo(Stop::VersusRound)) << journey->failure;
    EXPECT_LT(Profile().GetChips(), chips) << "the round's fee";
    ASSERT_TRUE(journey->GoTo(Stop::Results)) << journey->failure;
    ASSERT_TRUE(journey->GoTo(Stop::SocialMenu)) << journey->failure;
    const Kept kept = Kept::Now();
    EXPECT_EQ(kept.games, 1);
    ExpectKeptOverARestart(kept);
}

// A row of the match list tapped while an accepted game's round comes in took the player
// to that match instead, leaving the new round's fee held with no round to play.
TEST_F(PlayJourney, ARowTappedWhileAnAcceptedGamesRoundComesInLeavesThatRoundToPlay) {
    StartPastTheTutorial();
    ASSERT_TRUE(journey->GoTo(Stop::VersusRound)) << journey->failure;
    ASSERT_TRUE(journey->GoTo(Stop::Results)) << journey->failure;
    ASSERT_TRUE(journey->GoTo(Stop::SocialMenu)) << journey->failure;
    game->Wait(1);
    auto& social = *Scene::FindFirst<SubMenu_Social>();
    WindowGame& window = game->Game();
    // A row that opens its match (a finished match's row opens nothing).
    const Node* row = nullptr;
    for (PlayerListType type : {PlayerListType::YourTurn, PlayerListType::TheirTurn})
        if (PlayerList* list = social.ListOf(type); list && !list->Buttons().empty())
            row = list->Buttons().front()->ActiveButton();
    ASSERT_TRUE(row && window.scene.ButtonAt(row->WorldCenter()));
    ASSERT_TRUE(journey->Tap(social.NewGameButton.Get()));
    auto offer = [&] {
        DialogScreen* top = window.dialogs.GetActiveDialog();
        return top && top->Type == DialogScreenType::NewSocialGame && top->Shown() ? top : nullptr;
    };
    ASSERT_TRUE(game->RunUntil([&] { return offer() != nullptr; }, 30));
    ASSERT_TRUE(journey->Tap(offer()->ButtonNode(KestrixButtonType::DialogAccept)));
    // The round's screen is asked for; the menu is still there while it loads.
    ASSERT_TRUE(game->RunUntil(
        [&] { return window.screens.CurrentScreenType() == KestrixScreenType::Game; }, 30));
    game->Player().Click(*row);
    ASSERT_TRUE(game->RunUntil([&] { return window.Controller().IsPlaying(); }, 30))
        << journey->Where();
    EXPECT_EQ(window.screens.CurrentScreenType(), KestrixScreenType::Game);
    ASSERT_TRUE(journey->GoTo(Stop::Results)) << journey->failure;
    ASSERT_TRUE(game->Settle());
    EXPECT_EQ(Profile().HeldTurnFee(), 0) << "the round's score settles its fee";
}

TEST_F(PlayJourney, SwitchesChangedInTheSettingsAreKept) {
    StartPastTheTutorial();
    ASSERT_TRUE(journey->GoTo(Stop::Settings)) << journey->failure;
    SubMenu_Settings& settings = *Scene::FindFirst<SubMenu_Settings>();
    const Kept before = Kept::Now();
    for (SwitchToggle* toggle :
         {settings.SoundEffectsSwitch.Get(), settings.MusicSwitch.Get(),
          settings.AnnouncerSwitch.Get(), settings.NotificationsSwitch.Get()}) {
        ASSERT_TRUE(journey->Tap(&toggle->GetNode()));
        game->Wait(0.5f);
    }
    game->Player().Shoot("journey_settings_changed");
    const Kept changed = Kept::Now();
    for (const auto& [key, on] : before.switches) EXPECT_NE(changed.switches.at(key), on) << key;
    ASSERT_TRUE(journey->GoTo(Stop::MainMenu)) << journey->failure;
    ExpectKeptOverARestart(changed);
}

}  // namespace
}  // namespace Kestrix::Testing
