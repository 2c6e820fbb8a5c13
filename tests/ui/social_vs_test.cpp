// The head-to-head screen of a social game: both players in the header, the score
// rows of the current match, its totals and winner, and its actions — play now
// (opening the next match on a complete one) and resign.
#include <gtest/gtest.h>

#include "gamedata/GameDataManager.h"
#include "round/GameController.h"
#include "support/SocialMenuWorld.h"
#include "ui/DialogScreen.h"
#include "ui/ScreenManager.h"
#include "ui/SocialVsScreen.h"

namespace Kestrix {
namespace {

// Short alias so the score tables stay readable: each table has three rounds, and each round is a
// pair holding player 1's score, then player 2's.
constexpr int32_t NP = Round::NOT_PLAYED;

// Each test seeds one game with ListedGame, opens it through OpenRowOf and then reads the widgets
// of the live screen. The seeded scores decide which list the game lands in, so the type passed to
// OpenRowOf has to agree with them.
class HeadToHead : public Testing::SocialMenuTest {
  protected:
    // Opens the sub-menu and taps the row of the only listed game.
    SocialVsScreen& OpenRowOf(PlayerListType type) {
        // Precondition: exactly one game is listed under the given type. Settling comes before the
        // rows are read, and the later advance gives the tapped row time to bring up the screen
        // that is looked up at the end.
        OpenSocialTab();
        Settle();
        auto rows = Menu().ListOf(type)->Buttons();
        EXPECT_EQ(rows.size(), 1u);
        Tap(rows.front()->ActiveButton());
        Advance(1.5f);
        EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::SocialVs);
        return *Find<SocialVsScreen>();
    }
    // Returns a copy, so a value taken before an action can be compared with the label afterwards.
    static std::string TextOf(const Ref<Text>& text) { return text->text; }
    // A null node counts as hidden, so a negative check passes for an absent widget as well as an
    // inactive one.
    static bool Shown(const Node* node) { return node && node->ActiveSelf(); }
    std::string Cost() const {
        // Read from the global settings on each call, so the expected labels and chip counts
        // follow the configured price.
        return std::to_string(GameDataManager::GetGlobal<int32_t>("online_round_cost"));
    }
};

TEST_F(HeadToHead, ShowsBothPlayersAndWhoseTurnItIs) {
    // Player 1 has played round one and Bob has not, which puts the game in the list of games
    // waiting on the opponent.
    auto bob = ListedGame("Bob", {{{120, NP}, {NP, NP}, {NP, NP}}}, 300);
    SocialVsScreen& vs = OpenRowOf(PlayerListType::TheirTurn);
    ASSERT_EQ(vs.GetGame(), bob.get());

    SocialHeader& header = *vs.Header.Get();
    EXPECT_EQ(TextOf(header.Players[0].NameText), "Ada Lovelace");  // the creator: side 0
    EXPECT_EQ(TextOf(header.Players[1].NameText), "Bob");
    EXPECT_EQ(TextOf(header.Players[1].PowerupCountText), "12");
    EXPECT_EQ(TextOf(header.Players[1].EliteCountText), "1");
    EXPECT_EQ(header.Players[1].Picture->sprite, "no_profile");
    // Under each name the side's score in the match so far.
    EXPECT_EQ(TextOf(header.Players[0].ScoreText), "120");
    // An unplayed round adds nothing to the sum; the NOT_PLAYED marker must not leak into the
    // header.
    EXPECT_EQ(TextOf(header.Players[1].ScoreText), "0");
    // The player's own counts follow the inventory.
    const int before = std::stoi(TextOf(header.Players[0].PowerupCountText));
    // The screen stays open here, so the label has to refresh itself when the inventory changes.
    Profile().AddPowerups(2, false);
    EXPECT_EQ(TextOf(header.Players[0].PowerupCountText), std::to_string(before + 2));

    SocialStatsPanel& stats = *vs.SocialStats.Get();
    SocialStatsRow& first = *stats.StatsRows[0].Get();
    EXPECT_EQ(TextOf(first.Player1Text), "120");
    EXPECT_EQ(TextOf(first.Player2Text), "Their turn");
    EXPECT_EQ(first.Player2Text->color, SocialStatsRow::WAITING) << "a wait, not an error";
    // Rounds after the current one stay blank on both sides; only the round in progress carries a
    // turn message.
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(TextOf(stats.StatsRows[i]->Player1Text), "");
        EXPECT_EQ(TextOf(stats.StatsRows[i]->Player2Text), "");
    }
    EXPECT_FALSE(Shown(stats.PlayNowButton.Get()));
    EXPECT_EQ(TextOf(stats.WaitingForText), "Waiting for Bob...");
    // Totals belong to a complete match and stay hidden while rounds remain.
    EXPECT_FALSE(Shown(&stats.TotalText->GetNode()));
    EXPECT_TRUE(Shown(vs.ResignButton.Get()));
    EXPECT_EQ(TextOf(vs.ResignButtonText), "Resign");
    EXPECT_EQ(vs.BackgroundImage->sprite, bob->GetLocale()->CityName + "_background.png");
}

TEST_F(HeadToHead, PlayersTurnOffersPlayNowAndAForfeitReadsAsSuch) {
    // Round one has an entry from both sides, with -2 marking player 1's forfeit, so play moves to
    // round two and it is the player's turn.
    ListedGame("Bob", {{{-2, 80}, {NP, NP}, {NP, NP}}}, 300);
    SocialVsScreen& vs = OpenRowOf(PlayerListType::YourTurn);
    SocialStatsPanel& stats = *vs.SocialStats.Get();
    SocialStatsRow& first = *stats.StatsRows[0].Get();
    EXPECT_EQ(TextOf(first.Player1Text), "Forfeit");
    EXPECT_EQ(TextOf(first.Player2Text), "80");
    // A forfeit loses the round to a played score: 80 lights player 2's indicator and leaves
    // player 1's off.
    EXPECT_FALSE(first.Player1Indicator->IsOn());
    EXPECT_TRUE(first.Player2Indicator->IsOn());
    EXPECT_TRUE(first.Player2Indicator->Selected->ActiveSelf());
    EXPECT_FALSE(first.Player2Indicator->Normal->ActiveSelf());
    EXPECT_EQ(TextOf(stats.StatsRows[1]->Player1Text), "Your turn");
    EXPECT_EQ(stats.StatsRows[1]->Player1Text->color, SocialStatsRow::RED);
    ASSERT_TRUE(Shown(stats.PlayNowButton.Get()));
    EXPECT_EQ(TextOf(stats.PlayNowButtonText),
              "<sprite name=\"chip_icon\">" + Cost() + " Play now");
    EXPECT_FALSE(Shown(&stats.WaitingForText->GetNode()));

    // Taken before the tap, so the later check proves that the round cost is deducted exactly
    // once.
    const int32_t chips = Profile().GetChips();
    Tap(stats.PlayNowButton.Get());
    Advance(1);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::Game);
    EXPECT_EQ(Profile().GetChips(), chips - std::stoi(Cost()));
    // The panel is read after the game screen has taken over, so it must outlive the screen
    // change.
    EXPECT_TRUE(stats.ButtonClicked());
}

TEST_F(HeadToHead, CompleteMatchShowsTotalsAndWinnerAndOpensTheRematch) {
    // The sums decide the winner, not rounds won: player 1 takes two of three rounds but totals
    // 500 + 300 + 200 = 1000, against 450 + 700 + 100 = 1250 for Bob.
    auto bob = ListedGame("Bob", {{{500, 450}, {300, 700}, {200, 100}}}, 300);
    SocialVsScreen& vs = OpenRowOf(PlayerListType::YourTurn);
    SocialStatsPanel& stats = *vs.SocialStats.Get();
    EXPECT_EQ(TextOf(stats.TotalText), "Total");
    EXPECT_EQ(TextOf(stats.Player1TotalText), "1,000");
    EXPECT_EQ(stats.Player1TotalText->color, SocialStatsPanel::TOTAL_RED);
    EXPECT_EQ(TextOf(stats.Player2TotalText), "1,250");
    EXPECT_EQ(stats.Player2TotalText->color, SocialStatsPanel::TOTAL_GREEN);
    // The header prints the same sums without the thousands separator that the totals row uses.
    EXPECT_EQ(TextOf(vs.Header->Players[0].ScoreText), "1000");
    EXPECT_EQ(TextOf(vs.Header->Players[1].ScoreText), "1250");
    EXPECT_TRUE(Shown(stats.Player2WinRibbon.Get()));
    EXPECT_FALSE(Shown(stats.Player1WinRibbon.Get()));
    EXPECT_TRUE(stats.Player2TotalAnimator->Running());  // the winner's total pulses
    // A complete match swaps in a separate button, so the ordinary one has to be hidden along with
    // resign.
    EXPECT_FALSE(Shown(stats.PlayNowButton.Get()));
    EXPECT_FALSE(Shown(vs.ResignButton.Get()));
    ASSERT_TRUE(Shown(stats.PlayNowButtonComplete.Get()));
    EXPECT_EQ(TextOf(stats.PlayNowButtonTextComplete),
              "<sprite name=\"chip_icon\">" + Cost() + " New match");

    Tap(stats.PlayNowButtonComplete.Get());
    Advance(1);
    // The rematch reuses the same game object: the finished match is archived, its win is credited
    // to player 2, and the round index returns to 0.
    EXPECT_EQ(bob->OldMatches.size(), 1u);
    EXPECT_EQ(bob->GetWinRecord(Game::PLAYER_2), 1);
    EXPECT_EQ(bob->GetRoundToBePlayedIndex(), 0);
    EXPECT_EQ(game->Controller().CurrentGame, bob);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::Game);
}

TEST_F(HeadToHead, ResignAsksFirstThenEndsTheGameForGood) {
    auto bob = ListedGame("Bob", {{{120, 90}, {NP, NP}, {NP, NP}}}, 300);
    SocialVsScreen& vs = OpenRowOf(PlayerListType::YourTurn);
    // The first pass cancels, which must leave the game open and the resign button usable for the
    // second pass.
    Tap(vs.ResignButton.Get());
    EXPECT_EQ(TopDialog(), DialogScreenType::ResignGame);
    TapDialogButton(KestrixButtonType::DialogCancel);
    EXPECT_FALSE(bob->IsCompleted());

    Tap(vs.ResignButton.Get());
    TapDialogButton(KestrixButtonType::DialogDestructive);
    // Checked before settling, because the loading dialog is up only while the resignation is
    // being processed.
    EXPECT_EQ(TopDialog(), DialogScreenType::Loading);
    Settle();
    EXPECT_EQ(TopDialog(), DialogScreenType::None);
    EXPECT_TRUE(bob->IsCompleted());
    EXPECT_EQ(bob->ActivePlayer, Game::NEITHER_PLAYER);
    // The stored record is checked as well as the object in memory, since a resignation has to be
    // saved to last. The at call throws if nothing was stored under this id.
    const ValueMap& saved = stored.at(*bob->Id);
    EXPECT_TRUE(saved.Find("isCompleted")->AsBool());
    EXPECT_EQ(saved.Find("activePlayer")->AsInt(), Game::NEITHER_PLAYER);
    Advance(1);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::MainMenu);
}

}  // namespace
}  // namespace Kestrix
