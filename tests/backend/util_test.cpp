/*
 * Checks Util::CompareVersions, which orders two optional version strings as -1, 0 or 1.
 */
#include <gtest/gtest.h>

#include "backend/Util.h"

namespace Kestrix {
namespace {

// Components compare as numbers, so 1.2 is below 1.10. With an equal start the longer version
// wins, and "x" counts as 0. A missing version is below a present one.
TEST(UtilCompareVersions, ComparesComponentByComponent) {
    struct Case {
        std::optional<std::string> a, b;
        int expected;
    };
    const Case cases[] = {
        {"1.2", "1.2", 0},        {"1.2", "1.10", -1},
        {"1.2", "1.2.0", -1},     {"1.2", "1", 1},
        {"1.2", "1.1.9", 1},      {"2", "10", -1},
        {"1.x", "1.0", 0},        {std::nullopt, std::nullopt, 0},
        {"1.2", std::nullopt, 1}, {"1.2", "", 1},
        {"0.9", "1", -1},         {" 1.+2", "1.2", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Util::CompareVersions(c.a, c.b), c.expected)
            << c.a.value_or("none") << " vs " << c.b.value_or("none");
    }
}

}  // namespace
}  // namespace Kestrix
