/*
 * Checks the range, repeatability and evenness of random draws and shuffles. Each test seeds
 * Random first, so its draws are the same on every run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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
    // 5000 draws over the five values 3 to 7 average 1000 each, with a standard deviation of about
    // 28, so 150 is more than five of them.
    for (int count : seen) EXPECT_NEAR(count, 1000, 150);
    // An empty range gives its lower bound.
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

TEST(Shuffle, IsAPermutation) {
    Random::InitState(3);
    for (int n : {0, 1, 2, 3, 15, 75}) {
        for (int round = 0; round < 50; ++round) {
            std::vector<int> v(static_cast<size_t>(n));
            std::iota(v.begin(), v.end(), 0);
            Shuffle(v);
            std::sort(v.begin(), v.end());
            // A lost or doubled element would leave some index with a value other than its own
            // after sorting.
            for (int i = 0; i < n; ++i) ASSERT_EQ(v[static_cast<size_t>(i)], i) << "n=" << n;
        }
    }
}

TEST(Shuffle, DealsEveryOrderEquallyOften) {
    // Three elements: six orders, each 1/6 of 60000 shuffles; the bound is five
    // standard deviations (about 91).
    Random::InitState(11);
    std::map<std::vector<int>, int> orders;
    for (int i = 0; i < 60000; ++i) {
        std::vector<int> v{0, 1, 2};
        Shuffle(v);
        ++orders[v];
    }
    // Checked apart from the counts, since an order that never came up would have no entry in the
    // loop below.
    ASSERT_EQ(orders.size(), 6u);
    for (const auto& [order, count] : orders) EXPECT_NEAR(count, 10000, 456);
}

}  // namespace
}  // namespace Kestrix
