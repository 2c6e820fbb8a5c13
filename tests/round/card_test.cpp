// Card numbering, patterns, blackout mode and instant bingos.
#include <gtest/gtest.h>

#include <set>

#include "backend/Global.h"
#include "profile/UserData.h"
#include "support/RoundWorld.h"

namespace Kestrix::Testing {
namespace {

// Fixes the square numbering that the other card tests use: index = 5 * row + column, both from 0.
// Index 7 is column N in the second row, so its name is Slot_N2, and 12 is the centre.
TEST_F(RoundTest, CardTemplateHasTwentyFiveSquaresInRowMajorOrderAndTwelvePatterns) {
    StartRound(1);
    BingoCard& card = Card(0);
    const auto& slots = card.GetAllCardSlots();
    ASSERT_EQ(slots.size(), 25u);
    const char* letters = "BINGO";
    for (int i = 0; i < 25; ++i) {
        const std::string name = std::string("Slot_") + letters[i % 5] + std::to_string(i / 5 + 1);
        EXPECT_EQ(slots[static_cast<size_t>(i)]->GetNode().Name(), name);
    }
    EXPECT_EQ(card.Patterns().size(), 12u);
    EXPECT_TRUE(slots[12]->IsFreeCenterSpot);
    // The centre has no number and is filled from the start, so a line through it needs four daubs
    // instead of five.
    EXPECT_EQ(slots[12]->BingoNumber(), -1);
    EXPECT_TRUE(slots[12]->IsFilled());
}

TEST_F(RoundTest, ColumnsHoldFiveDistinctNumbersOfTheirRange) {
    // Eight cards, so the rule is checked on more than one random layout.
    StartRound(8);
    for (BingoCard* card : Controller().AllCards()) {
        const auto& slots = card->GetAllCardSlots();
        for (int c = 0; c < 5; ++c) {
            // A set drops duplicates, so its size shows whether the numbers differ. Column N skips
            // the centre and has four.
            std::set<int> column;
            for (int r = 0; r < 5; ++r) {
                const int number = slots[static_cast<size_t>(c + 5 * r)]->BingoNumber();
                if (c == 2 && r == 2) continue;  // the free centre
                // Column c holds 15c + 1 to 15c + 15; for N, with c = 2, that is 31 to 45.
                EXPECT_GE(number, 15 * c + 1);
                EXPECT_LE(number, 15 * c + 15);
                column.insert(number);
            }
            EXPECT_EQ(column.size(), c == 2 ? 4u : 5u);
        }
    }
}

TEST_F(RoundTest, DiagonalThroughTheFreeCentreIsAPattern) {
    StartRound(1);
    BingoCard& card = Card(0);
    // The squares of the diagonal lie 6 apart: 0, 6, 12, 18, 24. The centre, 12, is already filled
    // and is left out.
    DaubWithoutTap(card, {0, 6, 18, 24});
    BingoPattern* pattern = card.CheckBingo();
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->GetNode().Name(), "DiagonalDown");
}

// One card without pickups, so that the sums of xp and coins come from the claims and not from
// something found on a square.
class Blackout : public RoundTest {
  protected:
    void SetUp() override {
        StartRound(1);
        ClearPickups(Card(0));
    }
    // One call makes one claim, even when the squares complete more than one line.
    void CompleteAndClaim(std::initializer_list<int> squares) {
        DaubWithoutTap(Card(0), squares);
        TapBingo();
    }
};

TEST_F(Blackout, ThirdBingoTurnsTheCardToBlackoutAndDropsCompleteLines) {
    BingoCard& card = Card(0);
    CompleteAndClaim({0, 1, 2, 3, 4});                               // row 1
    CompleteAndClaim({5, 6, 7, 8, 9});                               // row 2
    // Completes two lines before a single claim. The third bingo takes row 4 and reaches the
    // limit, so row 5 scores nothing although it is full.
    DaubWithoutTap(card, {15, 16, 17, 18, 19, 20, 21, 22, 23, 24});  // rows 4 and 5
    TapBingo();  // claims row 4 (3rd) — row 5 is dropped
    EXPECT_EQ(card.GetNumBingos(), 3);
    EXPECT_TRUE(card.BlackoutMode);
    // The line patterns are replaced, so from here on a bingo means the full card.
    ASSERT_EQ(card.Patterns().size(), 1u);
    EXPECT_EQ(card.Patterns()[0]->GetNode().Name(), "Blackout Pattern");
    EXPECT_EQ(Controller().GetStat("bingos"), 3);
    EXPECT_EQ(Controller().GetStat("bingo3"), 1);
    EXPECT_EQ(card.GetBingoButtonType(), BingoCard::BingoButtonType::Blackout);
}

TEST_F(Blackout, BlackoutPaysItsRewardsAndCompletesTheCard) {
    BingoCard& card = Card(0);
    CompleteAndClaim({0, 1, 2, 3, 4});
    CompleteAndClaim({5, 6, 7, 8, 9});
    CompleteAndClaim({15, 16, 17, 18, 19});
    // Taken after the third claim, so the rewards of the three bingos stay out of the comparison.
    const int xpBefore = Controller().GetTotalXp();
    const int coinsBefore = Controller().GetTotalCoins();
    // The nine squares still open: row 3 without its free centre, and row 5.
    CompleteAndClaim({10, 11, 13, 14, 20, 21, 22, 23, 24});
    EXPECT_TRUE(card.IsComplete());
    EXPECT_EQ(Controller().GetStat("blackouts"), 1);
    EXPECT_EQ(Controller().GetStat("bingos"), 3) << "the blackout claim scores no bingo";
    EXPECT_EQ(Controller().GetTotalXp(), xpBefore + 100);
    EXPECT_EQ(Controller().GetTotalCoins(), coinsBefore + 50);
    EXPECT_EQ(card.GetBingoButtonType(), BingoCard::BingoButtonType::None);
}

TEST_F(RoundTest, MaxBingosOfOneTurnsBlackoutOnTheFirstBingo) {
    // Lowers the limit before the round starts; the Blackout tests above reach it with the third
    // bingo.
    SetGlobal("max_bingos", 1);
    StartRound(1);
    DaubWithoutTap(Card(0), {0, 1, 2, 3, 4});
    TapBingo();
    EXPECT_TRUE(Card(0).BlackoutMode);
}

TEST_F(RoundTest, BlackoutTutorialDialogPausesTheRoundOnceUntilAccepted) {
    // The dialog shows only while this flag is unset, and accepting it sets the flag, so it comes
    // once per profile.
    Global::CurrentUserData().ResetSeenFlag("blackout_tutorial_dialog");
    SetGlobal("max_bingos", 1);
    StartRound(1);
    DaubWithoutTap(Card(0), {0, 1, 2, 3, 4});
    TapBingo();
    auto dialog = game->dialogs.GetActiveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Type, DialogScreenType::TutorialBlackout);
    EXPECT_FALSE(Controller().IsPlaying());
    game->dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
    EXPECT_TRUE(Controller().IsPlaying());
    EXPECT_TRUE(Global::CurrentUserData().HasSeenFlag("blackout_tutorial_dialog"));
}

TEST_F(Blackout, InstantBingoInBlackoutModeDaubsTheWholeCard) {
    BingoCard& card = Card(0);
    CompleteAndClaim({0, 1, 2, 3, 4});
    CompleteAndClaim({5, 6, 7, 8, 9});
    CompleteAndClaim({15, 16, 17, 18, 19});
    // Square 22 is in row 5, which is still open. The single pattern left is the whole card, so
    // the instant bingo fills all that is missing and claims it without a tap.
    const int number = card.GetAllCardSlots()[22]->BingoNumber();
    card.InstantBingo(number);
    EXPECT_EQ(card.GetNumValidDaubs(), 25);
    EXPECT_TRUE(card.IsComplete());
    EXPECT_EQ(Controller().GetStat("blackouts"), 1);
}

TEST_F(RoundTest, InstantBingoDaubsTheFirstPatternThroughTheSquare) {
    StartRound(1);
    BingoCard& card = Card(0);
    ClearPickups(card);
    // Two patterns run through square 7, row 2 and column N. Neither diagonal touches it, so the
    // result shows that the row is tried first.
    const int number = card.GetAllCardSlots()[7]->BingoNumber();  // row 2, column N
    card.InstantBingo(number);
    EXPECT_EQ(card.GetNumBingos(), 1);
    EXPECT_EQ(card.ClaimedBingos()[0]->GetNode().Name(), "Row2");
    EXPECT_EQ(Controller().NumBingosClaimed, 0) << "the controller's claim counter is untouched";
    // Squares filled by an instant bingo do not count as the player's daubs.
    EXPECT_EQ(Controller().GetStat("daub"), 0);
}

}  // namespace
}  // namespace Kestrix::Testing
