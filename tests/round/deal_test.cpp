// The fairness of the deal: every number is equally likely in every square of its
// column, and every ball in every place of the deck. A fixed seed and a large sample;
// each count must lie within five standard deviations of its expected value.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/Random.h"
#include "support/RoundWorld.h"

namespace Kestrix::Testing {
namespace {

// Five standard deviations of a count of `trials` draws of probability `p`.
double Bound(int trials, double p) {
    return 5 * std::sqrt(trials * p * (1 - p));
}

TEST_F(RoundTest, CardsDealEveryNumberOfAColumnEquallyOftenToEachOfItsSquares) {
    StartRound(1);
    BingoCard& card = Card(0);
    Log::SetEnabled(false);  // a card logs each deal
    Random::InitState(2024);
    constexpr int CARDS = 15000;
    // counts[square][number - 15 * column - 1]; on a card: onCard[number - 1].
    std::array<std::array<int, 15>, 25> counts{};
    std::array<int, 75> onCard{};
    for (int i = 0; i < CARDS; ++i) {
        card.PrepCard();
        const auto& slots = card.GetAllCardSlots();
        for (int square = 0; square < 25; ++square) {
            if (square == 12) continue;  // the free centre
            const int number = slots[static_cast<size_t>(square)]->BingoNumber();
            const int offset = number - 15 * (square % 5) - 1;
            ASSERT_GE(offset, 0);
            ASSERT_LT(offset, 15);
            ++counts[static_cast<size_t>(square)][static_cast<size_t>(offset)];
            ++onCard[static_cast<size_t>(number - 1)];
        }
    }
    Log::SetEnabled(true);
    for (int square = 0; square < 25; ++square) {
        if (square == 12) continue;
        for (int offset = 0; offset < 15; ++offset) {
            EXPECT_NEAR(counts[static_cast<size_t>(square)][static_cast<size_t>(offset)],
                        CARDS / 15.0, Bound(CARDS, 1 / 15.0))
                << "square " << square << ", number " << 15 * (square % 5) + offset + 1;
        }
    }
    // Five of fifteen numbers per column (four in N, whose centre square is free).
    for (int number = 1; number <= 75; ++number) {
        const double share = (number - 1) / 15 == 2 ? 4 / 15.0 : 5 / 15.0;
        EXPECT_NEAR(onCard[static_cast<size_t>(number - 1)], CARDS * share, Bound(CARDS, share))
            << "number " << number;
    }
}

TEST_F(RoundTest, TheDeckCallsEveryBallEquallyOftenInEachPlace) {
    StartRound(1);
    Random::InitState(77);
    constexpr int DEALS = 1000;
    std::array<std::array<int, 75>, 75> counts{};  // [place][ball - 1]
    std::vector<int> previous = Controller().RemainingNumbers();
    int stayed = 0;  // balls in the same place as in the deal before
    for (int i = 0; i < DEALS; ++i) {
        Controller().NewGame(1, nullptr);
        Step();  // the cards of the deal before are let go
        const std::vector<int> deck = Controller().RemainingNumbers();
        ASSERT_EQ(deck.size(), 75u);
        for (size_t place = 0; place < 75; ++place) {
            ++counts[place][static_cast<size_t>(deck[place] - 1)];
            stayed += deck[place] == previous[place] ? 1 : 0;
        }
        previous = deck;
    }
    for (size_t place = 0; place < 75; ++place) {
        for (size_t ball = 0; ball < 75; ++ball) {
            EXPECT_NEAR(counts[place][ball], DEALS / 75.0, Bound(DEALS, 1 / 75.0))
                << "place " << place << ", ball " << ball + 1;
        }
    }
    // Each place keeps its ball with probability 1/75: one ball a deal on average.
    EXPECT_NEAR(stayed, DEALS, Bound(DEALS * 75, 1 / 75.0));
}

}  // namespace
}  // namespace Kestrix::Testing
