// Points under the multiplier, coins per card, XP, statistics and claims.
#include <gtest/gtest.h>

#include "support/RoundWorld.h"

namespace Kestrix::Testing {
namespace {

class Scoring : public RoundTest {
  protected:
    void SetUp() override {
        StartRound(1);
        // Pickups would add rewards of their own and upset the exact totals that these tests
        // expect.
        ClearPickups(Card(0));
    }
    // A correct daub of the current number on square `index` of card 0.
    void DaubCurrentAt(int index) {
        // The number is kept in a local because the tap may call the next ball and change
        // Current().
        const int n = Current();
        PutNumber(Card(0), index, n);
        TapSquare(Card(0), index);
    }
    void WrongTapAt(int index) {
        // Numbers from 300 up lie far outside a bingo deck and never match a call. Adding the
        // index keeps them different from square to square.
        PutNumber(Card(0), index, 300 + index);
        TapSquare(Card(0), index);
    }
};

TEST_F(Scoring, ConsecutiveDaubsRaiseTheMultiplierUpToItsCap) {
    // Running totals of 10 points times the multiplier: 10, +20, +30, +40, +50, and again +50,
    // since the sixth daub stays at five times.
    const int expected[] = {10, 30, 60, 100, 150, 200};
    const int squares[] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        DaubCurrentAt(squares[i]);
        EXPECT_EQ(Controller().GetScore(), expected[i]) << "after daub " << i + 1;
    }
}

TEST_F(Scoring, WrongTapResetsTheMultiplier) {
    DaubCurrentAt(0);
    DaubCurrentAt(1);
    WrongTapAt(2);
    EXPECT_EQ(Controller().GetScoreMultiplier(), 1);
    // Paid at one time again, so it brings 10 and not the 30 that a third daub in a row would.
    DaubCurrentAt(3);
    EXPECT_EQ(Controller().GetScore(), 10 + 20 + 10);
}

TEST_F(Scoring, TappingAWrongMarkAgainRemovesItAndResetsTheMultiplierAgain) {
    // The wrong mark comes first so that the good daub can raise the multiplier to 2. The second
    // tap on square 2 then has something to reset.
    WrongTapAt(2);
    DaubCurrentAt(0);
    EXPECT_EQ(Controller().GetScoreMultiplier(), 2);
    TapSquare(Card(0), 2);
    EXPECT_FALSE(Card(0).GetAllCardSlots()[2]->IsDaubVisible());
    EXPECT_EQ(Controller().GetScoreMultiplier(), 1);
}

TEST_F(Scoring, CardPaysCoinsOnItsFirstAndEveryFifthPlayerDaub) {
    // Power-up style daubs and the free centre do not count.
    DaubWithoutTap(Card(0), {20, 21});
    const int squares[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The first daub pays 5, and the fifth and tenth pay 2 each, so the total goes 5, 7, 9. The
    // two squares filled without a tap would shift these steps if they counted.
    int expectedCoins = 0;
    for (int i = 0; i < 10; ++i) {
        DaubCurrentAt(squares[i]);
        const int k = i + 1;
        if (k == 1) expectedCoins += 5;
        if (k % 5 == 0) expectedCoins += 2;
        EXPECT_EQ(Controller().GetTotalCoins(), expectedCoins) << "after player daub " << k;
    }
    EXPECT_EQ(Controller().GetTotalXp(), 10 * 2);
    EXPECT_EQ(Controller().GetStat("daub"), 10);
}

TEST_F(Scoring, LastCopyOfTheNumberCallsTheNextBallBeforeThePointsAreAdded) {
    // The score is recorded inside the NumberChanged callback, which shows the order within one
    // tap: the new ball is called at 0 points, and the daub's 10 arrive afterwards.
    std::vector<int> scoreAtCall;
    Subscription s = Controller().NumberChanged.Subscribe(
        [&](int) { scoreAtCall.push_back(Controller().GetScore()); });
    DaubCurrentAt(0);
    ASSERT_EQ(scoreAtCall.size(), 1u);
    EXPECT_EQ(scoreAtCall[0], 0);
    EXPECT_EQ(Controller().GetScore(), 10);
}

TEST_F(Scoring, BingoAfterFourDaubsIsPaidAtFiveTimes) {
    BingoCard& card = Card(0);
    DaubWithoutTap(card, {0, 1, 2, 3});  // top row but the last square
    // Four daubs lift the multiplier from 1 to 5 on squares that don't complete the top row, so
    // the fifth daub and the claim both pay at the cap.
    for (int square : {5, 6, 7, 8}) DaubCurrentAt(square);
    EXPECT_EQ(Controller().GetScoreMultiplier(), 5);
    const int before = Controller().GetScore();
    DaubCurrentAt(4);  // completes the row, paid x5 (and raises nothing: capped)
    TapBingo();
    // The last daub brings 10 * 5 = 50 and the first bingo 250 * 5 = 1250, so 1300 in all.
    EXPECT_EQ(Controller().GetScore(), before + 50 + 250 * 5);
    EXPECT_EQ(Controller().NumBingosClaimed, 1);
    EXPECT_EQ(Controller().GetStat("bingos"), 1);
    EXPECT_EQ(Controller().GetStat("bingo1"), 0) << "the first bingo counts only in bingos";
    EXPECT_EQ(card.GetBingoButtonType(), BingoCard::BingoButtonType::Bingo2);
}

TEST_F(Scoring, TwoLinesWithOnePressAreBothClaimedAndScoredInOrder) {
    BingoCard& card = Card(0);
    // Row 1 (0-4) and column B (0, 5, 10, 15, 20) share square 0.
    DaubWithoutTap(card, {1, 2, 3, 4, 5, 10, 15, 20});
    // The shared square completes both lines at once, so the single press below finds two bingos
    // to claim.
    DaubCurrentAt(0);
    const int before = Controller().GetScore();  // multiplier is 2 now
    game->platform.audio.ClearEffects();
    TapBingo();
    EXPECT_EQ(card.GetNumBingos(), 2);
    // The first line pays 250 at two times and raises the multiplier, so the second pays its
    // higher 500 at three times: 500 + 1500 = 2000.
    EXPECT_EQ(Controller().GetScore(), before + 250 * 2 + 500 * 3);
    EXPECT_EQ(Controller().GetStat("bingos"), 2);
    EXPECT_EQ(Controller().GetStat("bingo2"), 1);
    EXPECT_EQ(Controller().GetTotalXp(), 2 + 2 * 25);
    EXPECT_EQ(game->platform.audio.Effects().back(), "announcer/double bingo!");
    EXPECT_EQ(Controller().NumBingosClaimed, 1) << "one press, one claim";
}

TEST_F(Scoring, FailedClaimCostsTimeWithoutWigglesAndResetsTheMultiplier) {
    DaubCurrentAt(0);
    std::vector<int> wiggles;
    Subscription s = Controller().TimePenalized.Subscribe([&](int w) { wiggles.push_back(w); });
    const float before = Controller().TimeElapsed();
    // No line is complete, so the claim fails. It adds 5 seconds to the elapsed time and passes -1
    // to the subscribers.
    TapBingo();
    EXPECT_EQ(wiggles, std::vector<int>{-1});
    EXPECT_FLOAT_EQ(Controller().TimeElapsed(), before + 5);
    EXPECT_EQ(Controller().GetScoreMultiplier(), 1);
    DaubCurrentAt(1);
    EXPECT_EQ(Controller().GetScore(), 10 + 10);
}

TEST_F(RoundTest, ClaimBeforeTheFirstBallIsRefusedWithoutPenalty) {
    // NewGame sets up the card without starting play, so no ball has been called. The claim then
    // returns false before it reaches the penalty.
    Controller().NewGame(1, nullptr);
    int penalties = 0;
    Subscription s = Controller().TimePenalized.Subscribe([&](int) { ++penalties; });
    EXPECT_FALSE(Controller().ClaimBingo(nullptr));
    EXPECT_EQ(penalties, 0);
}

TEST_F(RoundTest, AddScoreOfZeroStillRaisesTheMultiplier) {
    StartRound(1);
    // The multiplier goes up with the call itself, whatever points it carries, so a zero amount
    // still counts as a step.
    Controller().AddScore(0);
    EXPECT_EQ(Controller().GetScoreMultiplier(), 2);
    EXPECT_EQ(Controller().GetScore(), 0);
}

}  // namespace
}  // namespace Kestrix::Testing
