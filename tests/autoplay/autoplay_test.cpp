// Whole rounds played by the autoplayer.
#include <gtest/gtest.h>

#include <ostream>

#include <set>

#include "autoplay/Autoplayer.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"

namespace Kestrix {
namespace {

// Plays one round with a fresh autoplayer and returns its result by value. The autoplayer is a
// temporary that ends with its own statement, so the process-wide state is reset after the game
// has gone and the next call starts from the same state. That is what lets one test call this
// several times and compare the results.
Autoplayer::Result Play(int cards, Autoplayer::Skill skill, uint32_t seed, bool tablet = false) {
    // Log is given a pointer to this local, so it is declared first and outlives the autoplayer's
    // whole run.
    MemoryLogSink quiet;
    Log::SetSink(&quiet);
    Autoplayer::Options options;
    options.cards = cards;
    options.skill = skill;
    options.seed = seed;
    options.tablet = tablet;
    options.contentFile = std::string(KESTRIX_SOURCE_DIR) + "/content/static_data.json";
    Autoplayer::Result result = Autoplayer(options).PlayRound();
    ProcessState::ResetAll();
    return result;
}

// One parameter set; length is the round length expected when no time extender is used. GoogleTest
// finds PrintTo by argument-dependent lookup and so prints the case's name instead of its bytes.
struct RoundCase {
    const char* name;
    int cards;
    Autoplayer::Skill skill;
    bool tablet;
    float length;
    friend void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }
};

class AutoplayedRound : public ::testing::TestWithParam<RoundCase> {};

TEST_P(AutoplayedRound, ObeysTheRules) {
    const RoundCase& c = GetParam();
    const Autoplayer::Result r = Play(c.cards, c.skill, 11, c.tablet);
    EXPECT_TRUE(r.finished);
    // A new player owns a few time extenders and spends them in the last chance.
    if (r.extensions == 0) {
        // The expected lengths grow by 22 for each card after the first: 70 for one card, 92 for
        // two, 136 for four and 224 for eight, on a phone and on a tablet alike.
        EXPECT_FLOAT_EQ(r.roundLength, c.length);
    } else {
        EXPECT_GT(r.roundLength, c.length);
    }
    // A set drops duplicates, so equal sizes mean that no number came twice.
    EXPECT_EQ(std::set<int>(r.balls.begin(), r.balls.end()).size(), r.balls.size())
        << "each number is called at most once";
    for (int n : r.balls) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 75);
    }
    // A stat that never happened may be absent from the map, where at() would throw; it counts as
    // 0.
    const int bingos = r.stats.count("bingos") ? r.stats.at("bingos") : 0;
    const int blackouts = r.stats.count("blackouts") ? r.stats.at("blackouts") : 0;
    // The bound is three bingos a card, so 12 for four cards.
    EXPECT_LE(bingos, 3 * c.cards);
    EXPECT_LE(blackouts, c.cards);
    // Perfect means that all the cards are blacked out: with four cards, three blackouts are not
    // enough.
    EXPECT_EQ(r.perfect, blackouts == c.cards);
    if (r.perfect) {
        // A perfect round ends before its time is up; any other runs to its full length,
        // extensions included.
        EXPECT_LT(r.timeUsed, r.roundLength);
    } else {
        EXPECT_FLOAT_EQ(r.timeUsed, r.roundLength);
    }
    if (c.skill == Autoplayer::Skill::Perfect) {
        EXPECT_EQ(r.penalties, 0);
    }
    EXPECT_GE(r.coins, 5 * c.cards) << "every card pays its first daub";
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, AutoplayedRound,
    ::testing::Values(RoundCase{"OnePerfect", 1, Autoplayer::Skill::Perfect, false, 70},
                      RoundCase{"TwoSloppy", 2, Autoplayer::Skill::Sloppy, false, 92},
                      RoundCase{"FourPerfect", 4, Autoplayer::Skill::Perfect, false, 136},
                      RoundCase{"EightSloppy", 8, Autoplayer::Skill::Sloppy, false, 224},
                      RoundCase{"EightPerfectTablet", 8, Autoplayer::Skill::Perfect, true, 224}),
    [](const auto& info) { return std::string(info.param.name); });

// The reports are compared as text, so a difference in any member shows. The run with seed 6 shows
// that the seed has an effect at all; without it a report that ignored the seed would pass.
TEST(Autoplay, SameSeedAndOptionsGiveTheSameReport) {
    const auto a = Autoplayer::ToJson(Play(4, Autoplayer::Skill::Sloppy, 5)).dump();
    const auto b = Autoplayer::ToJson(Play(4, Autoplayer::Skill::Sloppy, 5)).dump();
    EXPECT_EQ(a, b);
    const auto c = Autoplayer::ToJson(Play(4, Autoplayer::Skill::Sloppy, 6)).dump();
    EXPECT_NE(a, c);
}

TEST(Autoplay, SloppyPlayerMakesMistakesThatCostTime) {
    const Autoplayer::Result r = Play(4, Autoplayer::Skill::Sloppy, 3);
    EXPECT_GT(r.wrongTaps + r.earlyNextBalls + r.falseClaims, 0);
    // Wrong taps are not counted as penalties, though they do count as mistakes above.
    EXPECT_EQ(r.penalties, r.earlyNextBalls + r.falseClaims);
}

TEST(Autoplay, AnEightCardRoundFiresPowerUpsAndCollectsPickups) {
    const Autoplayer::Result r = Play(8, Autoplayer::Skill::Perfect, 11);
    int fired = 0;
    for (auto& [name, count] : r.powerupsUsed) fired += count;
    EXPECT_GE(r.powerupsUsed.size(), 2u) << "several kinds";
    // The counts by kind must add up to the round's own stat, which is taken as 0 when absent.
    EXPECT_EQ(fired, r.stats.count("use_powerup") ? r.stats.at("use_powerup") : 0);
    EXPECT_LE(fired, 6) << "a new player's five normal and one elite power-up";
    for (const char* kind : {"coin", "chest", "key"}) {
        EXPECT_GT(r.pickups.count(kind) ? r.pickups.at(kind) : 0, 0) << kind;
    }
    EXPECT_EQ(r.chests, r.pickups.at("chest"));
}

TEST(Autoplay, RoundIsPlayedInTheFirstCityWithItsMusic) {
    MemoryLogSink quiet;
    Log::SetSink(&quiet);
    Autoplayer::Options options;
    options.cards = 1;
    options.contentFile = std::string(KESTRIX_SOURCE_DIR) + "/content/static_data.json";
    {
        Autoplayer player(options);
        const Autoplayer::Result r = player.PlayRound();
        EXPECT_EQ(r.city, "san_francisco");
        EXPECT_EQ(player.Game().platform.audio.Track(), "san_francisco");
    }
    ProcessState::ResetAll();
}

TEST(Autoplay, ReportHasEveryMember) {
    const auto json = Autoplayer::ToJson(Play(1, Autoplayer::Skill::Perfect, 1));
    for (const char* key :
         {"cards", "seed", "balls", "score", "xp", "coins", "stats", "chests", "keys", "time_used",
          "penalties", "bingos", "perfect", "round_length", "powerups_used", "pickups"}) {
        EXPECT_TRUE(json.contains(key)) << key;
    }
}

}  // namespace
}  // namespace Kestrix
