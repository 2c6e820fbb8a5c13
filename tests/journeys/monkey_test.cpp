// The monkey's short run among the tests: a new player on the phone in English and one
// past the tutorial on the tablet in Japanese, each pressing whatever is there for a quarter of an
// hour of game time; nothing may be found (see Monkey.h). Longer runs: make monkey MINUTES=N
// [SEED=S].
#include <gtest/gtest.h>

#include <iostream>

#include "JourneyFixture.h"
#include "Monkey.h"

namespace Kestrix::Testing {
namespace {

struct Case {
    const char* name;
    bool tablet;
    const char* language;
    uint32_t seed;
    bool pastTheTutorial;  // the monkey begins on the main menu, the tutorial played
};

class MonkeyRun : public JourneyFixture, public ::testing::WithParamInterface<Case> {};

// Game time of one short run, and its bound in real time on a slow machine.
constexpr float GAME_SECONDS = 900;
constexpr double WALL_SECONDS = 40;

TEST_P(MonkeyRun, FindsNothingInAFewMinutesOfPressingEverything) {
    const Case& c = GetParam();
    Start(c.tablet, c.language);
    if (c.pastTheTutorial) {
        ASSERT_TRUE(journey->GoTo(Stop::MainMenu)) << journey->failure;
    }
    Monkey monkey(*game, c.seed);
    monkey.Run(GAME_SECONDS, WALL_SECONDS);
    std::cout << monkey.Summary() << std::endl;
    EXPECT_TRUE(monkey.Findings().empty()) << monkey.Summary();
    EXPECT_GT(monkey.RoundsStarted(), 0) << monkey.Summary();
}

const Case CASES[] = {{"PhoneEnglishNewPlayer", false, "en", 1, false},
                      {"TabletJapanesePastTheTutorial", true, "ja", 2, true}};

INSTANTIATE_TEST_SUITE_P(Layouts, MonkeyRun, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kestrix::Testing
