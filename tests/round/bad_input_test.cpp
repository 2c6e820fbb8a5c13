// Damaged globals and missing templates: log lines and fallbacks, never a crash.
#include <gtest/gtest.h>

#include "support/RoundWorld.h"

namespace Kestrix::Testing {
namespace {

TEST_F(RoundTest, MalformedGlobalStopsOnlyTheOperationThatNeedsIt) {
    StartRound(1);
    // An array cannot be converted to a number. It is set after the round has started, so the
    // first read to fail is the one made by the tap.
    SetGlobal("daub_points", Json::array());
    const int n = Current();
    // Puts the called number under the finger, so that the tap is a correct daub and gets as far
    // as the points.
    PutNumber(Card(0), 0, n);
    TapSquare(Card(0), 0);
    EXPECT_TRUE(log.Contains("Error converting global daub_points"));
    EXPECT_TRUE(log.Contains("[Engine] tap stopped"));
    EXPECT_TRUE(Card(0).GetAllCardSlots()[0]->IsFilled()) << "the daub itself happened";
    Advance(1.0f);
    EXPECT_TRUE(Controller().IsPlaying()) << "the round goes on";
}

TEST_F(RoundTest, GlobalWithoutValueFailsTheReadEvenWithADefault) {
    // The entry exists but has no "value" member. That is an error, unlike an entry that is
    // absent, which falls back to its default.
    SetRawGlobal("max_bingos", Json{{"val", 3}});
    game->StartSoloRound(1);
    Advance(0.1f);  // the card sets itself up and cannot read max_bingos
    EXPECT_TRUE(log.Contains("expected a value entry"));
}

TEST_F(RoundTest, MissingCardTemplateLeavesThatCardOutButKeepsTheClock) {
    Controller().Cards[1] = nullptr;
    Controller().NewGame(3, nullptr);
    EXPECT_EQ(Controller().ActiveCards(), 2);
    // Three cards were asked for, so the clock has two extra ones to add, 70 + 44 = 114 s,
    // although only two cards are in play.
    EXPECT_FLOAT_EQ(Controller().TotalTime(), 70 + 2 * 22);
}

TEST_F(RoundTest, MissingScreenPartsAreLoggedByName) {
    // The template yields a node with nothing but the card component, so the board image and the
    // squares are both absent.
    Controller().Cards[0] = [] {
        auto node = Node::Create("Bare");
        node->AddComponent<BingoCard>();
        return node;
    };
    game->StartSoloRound(1);
    EXPECT_TRUE(log.Contains("[BingoCard] Missing board image on Bare"));
    EXPECT_TRUE(log.Contains("Initializing 0 slots on BingoCard: Bare"));
    Advance(0.5f);  // its first frame: prepared without squares
    EXPECT_TRUE(log.Contains("PrepCard: resetting Bingos on this card and shuffling card: Card 1"));
}

}  // namespace
}  // namespace Kestrix::Testing
