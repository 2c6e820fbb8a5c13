#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/Random.h"
#include "platform/Shuffle.h"

namespace Kestrix {
namespace {

TEST(Random, IntegerDrawsStayInTheirHalfOpenRangeAndCoverIt) {
    Random::InitState(42);
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 5000; ++i) {
        const int v = Random::Range(3, 8);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 8);
        ++seen[static_cast<size_t>(v - 3)];
    }
    for (int count : seen) EXPECT_NEAR(count, 1000, 150);
    EXPECT_EQ(Random::Range(4, 4), 4);
}

TEST(Random, SameSeedSameDraws) {
    Random::InitState(7);
    std::vector<int> a, b;
    for (int i = 0; i < 10; ++i) a.push_back(Random::Range(0, 1000));
    Random::InitState(7);
    for (int i = 0; i < 10; ++i) b.push_back(Random::Range(0, 1000));
    EXPECT_EQ(a, b);
}

TEST(Shuffle, IsAPermutationThatMovesEveryElement) {
    Random::InitState(3);
    for (int n : {2, 3, 15, 75}) {
        for (int round = 0; round < 50; ++round) {
            std::vector<int> v(static_cast<size_t>(n));
            std::iota(v.begin(), v.end(), 0);
            Shuffle(v);
            for (int i = 0; i < n; ++i) ASSERT_NE(v[static_cast<size_t>(i)], i) << "n=" << n;
            std::sort(v.begin(), v.end());
            for (int i = 0; i < n; ++i) ASSERT_EQ(v[static_cast<size_t>(i)], i);
        }
    }
}

}  // namespace
}  // namespace Kestrix
