// The results of a social round: both players above the panels, and after the
// round's own panels the social panel with the match, which stays until the player
// goes home, plays the next turn or resigns.
#include <gtest/gtest.h>

#include "gamedata/GameDataManager.h"
#include "results/PostGame.h"
#include "results/PostGameSocial.h"
#include "round/GameController.h"
#include "support/SocialMenuWorld.h"
#include "ui/SocialVsScreen.h"

namespace Kestrix {
namespace {

// Short for the score of a turn not yet taken. The tables below hold three rounds, each as the
// player's score and then the opponent's.
constexpr int32_t NP = Round::NOT_PLAYED;
using Type = PostGameContentType;

// Shows the results of a listed match. The controller's CurrentGame is what makes the screen
// social: with a game set it shows both players and adds the social panel at the end, with null it
// behaves as after a solo round.
class SocialResults : public Testing::SocialMenuTest {
  protected:
    // The post-game screen as the outro of a round of `played` shows it.
    PostGame& ShowResults(const std::shared_ptr<Game>& played) {
        // Game and city have to be set before the screen is shown, because its header and its
        // panels are chosen from them. The game needs a locale, which is dereferenced unchecked.
        game->Controller().CurrentGame = played;
        game->Controller().SetCity(*played->GetLocale());
        game->screens.ShowScreen(KestrixScreenType::PostGame, TransitionSlideDirection::FromLeft);
        Advance(0.6f);
        return *Find<PostGame>();
    }
    // Advances until the social panel shows (at most 15 s).
    PostGameSocial* WaitForSocialPanel(PostGame& screen) {
        // The score panel and others ahead have to pass by themselves in this time, as nothing is
        // clicked. The cast also gives null when no panel is shown, so that needs no check of its
        // own.
        for (float t = 0; t < 15; t += 0.1f) {
            if (auto* panel = dynamic_cast<PostGameSocial*>(screen.ShownContent())) {
                // Its buttons are tapped next, so it has to be in place first.
                Advance(0.6f);  // it slides in
                return panel;
            }
            Advance(0.1f);
        }
        return nullptr;
    }
};

TEST_F(SocialResults, TheSocialPanelFollowsTheRoundsPanelsAndStaysUntilThePlayerGoesHome) {
    // The player has finished round one and Bob has not, so the first row shows a score beside
    // "Their turn" and no turn can be played yet.
    auto bob = ListedGame("Bob", {{{31200, NP}, {NP, NP}, {NP, NP}}}, 0);
    PostGame& screen = ShowResults(bob);
    ASSERT_TRUE(screen.SocialHeader->ActiveSelf());
    EXPECT_FALSE(screen.SoloHeader->ActiveSelf());
    auto* header = screen.SocialHeader->GetComponent<SocialHeader>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Players[1].NameText->text, "Bob");
    ASSERT_NE(screen.ShownContent(), nullptr);
    EXPECT_EQ(screen.ShownContent()->ContentType, Type::Score);

    PostGameSocial* panel = WaitForSocialPanel(screen);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ContentType, Type::Social);
    // Modal goes with the hidden dismiss button: the panel's own buttons are the way out.
    EXPECT_TRUE(panel->Modal);
    EXPECT_FALSE(screen.DismissButton->ActiveSelf());
    SocialStatsPanel& stats = *panel->SocialStats.Get();
    EXPECT_EQ(stats.StatsRows[0]->Player1Text->text, "31,200");
    EXPECT_EQ(stats.StatsRows[0]->Player2Text->text, "Their turn");
    EXPECT_EQ(stats.WaitingForText->text, "Waiting for Bob...");
    EXPECT_EQ(panel->ResignButtonText->text, "Resign");
    // Far longer than the automatic stay of a score panel, so a timeout that applied to this panel
    // too would show.
    Advance(20);
    EXPECT_EQ(screen.ShownContent(), panel) << "it waits for the player";

    Tap(panel->HomeButton.Get());
    Advance(1);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

TEST_F(SocialResults, PlayNowFromTheSocialPanelStartsTheNextTurn) {
    // Both have played round one, which makes it the player's turn and brings up the play button.
    auto bob = ListedGame("Bob", {{{31200, 4210}, {NP, NP}, {NP, NP}}}, 0);
    PostGame& screen = ShowResults(bob);
    PostGameSocial* panel = WaitForSocialPanel(screen);
    ASSERT_NE(panel, nullptr);
    SocialStatsPanel& stats = *panel->SocialStats.Get();
    ASSERT_TRUE(stats.PlayNowButton->ActiveInHierarchy());
    // Read before the tap, since starting the turn charges the online round's cost.
    const int32_t chips = Profile().GetChips();
    Tap(stats.PlayNowButton.Get());
    Advance(1);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::Game);
    // The same game object goes on; no new match is made.
    EXPECT_EQ(game->Controller().CurrentGame, bob);
    EXPECT_EQ(Profile().GetChips(),
              chips - GameDataManager::GetGlobal<int32_t>("online_round_cost"));
}

TEST_F(SocialResults, ResignFromTheSocialPanelEndsTheGameAndGoesHome) {
    auto bob = ListedGame("Bob", {{{31200, 4210}, {NP, NP}, {NP, NP}}}, 0);
    PostGame& screen = ShowResults(bob);
    PostGameSocial* panel = WaitForSocialPanel(screen);
    ASSERT_NE(panel, nullptr);
    Tap(panel->ResignButton.Get());
    // Resigning asks first, and the destructive button confirms it.
    TapDialogButton(KestrixButtonType::DialogDestructive);
    Settle();
    EXPECT_TRUE(bob->IsCompleted());
    // The panel is gone as soon as the resignation has settled, before the screen has changed, so
    // its buttons cannot be used on a finished game.
    EXPECT_FALSE(panel->Visible());
    Advance(1);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

TEST_F(SocialResults, ASoloRoundEndsOnTheMainMenuWithoutTheSocialPanel) {
    game->Controller().CurrentGame = nullptr;
    game->Controller().SetCity(GameDataManager::GetCityById("san_francisco"));
    game->screens.ShowScreen(KestrixScreenType::PostGame, TransitionSlideDirection::FromLeft);
    // Enough for the score to pass and the screen to leave by itself; a social panel would have
    // held it here.
    Advance(12);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
    EXPECT_FALSE(Find<PostGame>()->SocialHeader->ActiveSelf());
}

}  // namespace
}  // namespace Kestrix
