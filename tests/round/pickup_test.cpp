// Pickups placed on new cards and collected by daubs.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

#include "backend/Global.h"
#include "platform/scene/Animation.h"
#include "profile/UserData.h"
#include "round/Pickup.h"
#include "support/RoundWorld.h"
#include "ui/Localization.h"

namespace Kestrix::Testing {
namespace {

using Type = Pickup::PickupType;

// Plain mean of the three colour channels, with alpha left out. It serves to compare a text with
// its outline: white (1) on a grey of 0.4 gives a difference of 0.6.
float Brightness(Color c) {
    return (c.r + c.g + c.b) / 3;
}

// Lists the squares in card order, each at most once, so its size is also a count of distinct
// squares. A square counts only if its pickup is switched on, whatever type a switched-off one
// still carries.
std::vector<BingoCardSlot*> SquaresWith(BingoCard& card, Type type) {
    std::vector<BingoCardSlot*> found;
    for (BingoCardSlot* slot : card.GetAllCardSlots()) {
        Pickup* p = slot->GetPickup();
        if (p && p->IsOn() && p->Type == type) found.push_back(slot);
    }
    return found;
}

// The key chance is set before the round starts, so it holds when the new cards get their pickups;
// at 0 no key may turn up. Eight cards check the counts on a full table.
TEST_F(RoundTest, NewCardsGetThreeCoinsAndASureChestOnDistinctOpenSquares) {
    SetGlobal("key_chance", 0.0);
    StartRound(8);
    for (BingoCard* card : Controller().AllCards()) {
        const auto coins = SquaresWith(*card, Type::Coin);
        const auto chests = SquaresWith(*card, Type::Chest);
        EXPECT_EQ(coins.size(), 3u);
        EXPECT_EQ(chests.size(), 1u);
        EXPECT_TRUE(SquaresWith(*card, Type::Key).empty());
        for (auto* slot : coins) EXPECT_FALSE(slot->IsFreeCenterSpot);
        for (auto* slot : chests) EXPECT_FALSE(slot->IsFreeCenterSpot);
    }
}

// With 23 squares daubed, only squares 3 and 9 are left to a placement that names no square.
// Exactly one of them must be on after each attempt, and clearing the card makes both candidates
// again for the next. The standard deviation is sqrt(400 * 0.5 * 0.5) = 10, so 150 to 250 passes.
TEST_F(RoundTest, PlacementPicksEachOfTwoCandidatesAboutHalfTheTime) {
    StartRound(1);
    BingoCard& card = Card(0);
    ClearPickups(card);
    for (int i = 0; i < 25; ++i) {
        if (i != 3 && i != 9) DaubWithoutTap(card, {i});
    }
    // 400 placements: 200 each, within five standard deviations (50).
    int first = 0;
    for (int attempt = 0; attempt < 400; ++attempt) {
        card.AddPickup(Type::Key, nullptr, false);
        const bool onFirst = card.GetAllCardSlots()[3]->GetPickup()->IsOn();
        EXPECT_NE(onFirst, card.GetAllCardSlots()[9]->GetPickup()->IsOn());
        first += onFirst ? 1 : 0;
        ClearPickups(card);
    }
    EXPECT_NEAR(first, 200, 50);
}

// Forty attempts for at most 24 squares, so at least 16 find no room and must change nothing. The
// three types are added up because the card was dealt with pickups of its own, which hold squares
// the coins can't take.
TEST_F(RoundTest, PlacementOnAFullCardIsDroppedSilently) {
    StartRound(1);
    BingoCard& card = Card(0);
    for (int i = 0; i < 40; ++i) card.AddPickup(Type::Coin, nullptr, false);
    EXPECT_EQ(SquaresWith(card, Type::Coin).size() + SquaresWith(card, Type::Chest).size() +
                  SquaresWith(card, Type::Key).size(),
              24u);
}

// What a pickup adds to the round. The coins come on top of those the daub itself pays, and
// PrintTo lets a failure show the case by its name.
struct CollectCase {
    const char* name;
    Type type;
    int coins, chests, keys;
    friend void PrintTo(const CollectCase& c, std::ostream* os) { *os << c.name; }
};

class Collecting : public RoundTest, public ::testing::WithParamInterface<CollectCase> {};

TEST_P(Collecting, DaubingThePickupSquarePaysIt) {
    const CollectCase& c = GetParam();
    StartRound(1);
    BingoCard& card = Card(0);
    // The dealt pickups go first, so that the tapped square carries the one under test and nothing
    // else.
    ClearPickups(card);
    const int n = Current();
    // The square gets the number being called, which makes the tap a correct daub.
    PutNumber(card, 3, n);
    card.AddPickup(c.type, card.GetAllCardSlots()[3], false);
    // Paid by the daub itself, with or without a pickup. A chest therefore ends at 5 + 0 = 5 coins
    // and a coin at 5 + 5 = 10.
    const int firstDaubCoins = 5;
    TapSquare(card, 3);
    EXPECT_EQ(Controller().GetTotalCoins(), firstDaubCoins + c.coins);
    EXPECT_EQ(Controller().GetChests(), c.chests);
    EXPECT_EQ(Controller().GetItemCount("key"), c.keys);
}

// A double coin adds another 5 to the daub's own 5, and a freeze pays nothing into any of the
// three counters. The last argument turns the case name into the test's name, so names must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, Collecting,
                         ::testing::Values(CollectCase{"Coin", Type::Coin, 5, 0, 0},
                                           CollectCase{"DoubleCoins", Type::DoubleCoins, 5, 0, 0},
                                           CollectCase{"Chest", Type::Chest, 0, 1, 0},
                                           CollectCase{"Key", Type::Key, 0, 0, 1},
                                           CollectCase{"Freeze", Type::Freeze, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty type stands for a square without a pickup, which still floats a text for the daub.
struct TextCase {
    const char* name;
    std::optional<Type> type;
    const char* key;  // in "results"; empty: nothing floats
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class FloatingText : public RoundTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(FloatingText, ACorrectDaubFloatsTheTextOfItsPickup) {
    const TextCase& c = GetParam();
    StartRound(1);
    BingoCard& card = Card(0);
    ClearPickups(card);
    PutNumber(card, 3, Current());
    BingoCardSlot* slot = card.GetAllCardSlots()[3];
    if (c.type) card.AddPickup(*c.type, slot, false);
    // Emptied before the tap, so that the case which floats nothing compares with a blank text and
    // not with one left from earlier.
    slot->PickupText->text.clear();
    TapSquare(card, 3);
    std::string expected;
    // Compared as strings, since comparing the pointers would not compare the letters. The "xp"
    // and "coins" texts have a number to fill in; the other keys are taken as they are, and an
    // empty key leaves the expected text empty.
    if (std::string(c.key) == "xp") {
        expected = "+" + Localization::Get("results", "xp", {{"{number}", "2"}});
    } else if (std::string(c.key) == "coins") {
        expected = Localization::Get("results", "coins", {{"{coins}", "5"}});
    } else if (*c.key) {
        expected = Localization::Get("results", c.key);
    }
    EXPECT_EQ(slot->PickupText->text, expected);
}

// A double coin shows the same text as a bare square, so the tap does not tell the player of it
// here.
INSTANTIATE_TEST_SUITE_P(Kinds, FloatingText,
                         ::testing::Values(TextCase{"None", std::nullopt, "xp"},
                                           TextCase{"DoubleCoins", Type::DoubleCoins, "xp"},
                                           TextCase{"Coin", Type::Coin, "coins"},
                                           TextCase{"Chest", Type::Chest, "got_chest"},
                                           TextCase{"Key", Type::Key, "got_key"},
                                           TextCase{"InstantBingo", Type::InstantBingo,
                                                    "instant_bingo"},
                                           TextCase{"Spotlight", Type::Spotlight, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The floating texts of all squares rise at once; every one stays on its card from
// start to end, in white on a dark outline.
TEST_F(RoundTest, EveryFloatingTextStaysOnItsCardOutlinedAsItRises) {
    StartRound(1);
    BingoCard& card = Card(0);
    const Node& board = card.GetNode();
    const Affine toCanvas = board.WorldTransform();
    // The card's corners and the texts' corners are both taken to world coordinates, so they can
    // be compared directly although the texts sit deeper in the tree.
    const Vec2 cardMin = toCanvas.Apply(board.RectMin()), cardMax = toCanvas.Apply(board.RectMax());
    struct Rise {
        Node* node;
        // Starts inside out, so the first measured frame replaces both corners.
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};  // the area it crossed
    };
    std::vector<Rise> rises;
    for (BingoCardSlot* slot : card.GetAllCardSlots()) {
        Text& text = *slot->PickupText.Get();
        EXPECT_GT(text.outlineWidth, 0) << slot->GetNode().Name();
        EXPECT_GT(Brightness(text.color) - Brightness(text.outlineColor), 0.6f);
        text.text = "+5 coins";
        text.GetNode().SetActive(true);
        text.GetNode().GetComponent<Animation>()->Play("float");
        rises.push_back({&text.GetNode()});
    }
    // 120 steps are two seconds at 60 steps a second. Each frame is measured before the step, so
    // the starting pose counts as well, and a text that has switched itself off is no longer
    // measured.
    for (int frame = 0; frame < 120; ++frame) {
        for (Rise& rise : rises) {
            if (!rise.node->ActiveSelf()) continue;
            const Affine m = rise.node->WorldTransform();
            const Vec2 lo = m.Apply(rise.node->RectMin()), hi = m.Apply(rise.node->RectMax());
            rise.lo = {std::min(rise.lo.x, lo.x), std::min(rise.lo.y, lo.y)};
            rise.hi = {std::max(rise.hi.x, hi.x), std::max(rise.hi.y, hi.y)};
        }
        Step();
    }
    for (const Rise& rise : rises) {
        const std::string& square = rise.node->Parent()->Name();
        EXPECT_FALSE(rise.node->ActiveSelf()) << square << ": the rise ends";
        EXPECT_TRUE(rise.lo.x >= cardMin.x && rise.lo.y >= cardMin.y && rise.hi.x <= cardMax.x &&
                    rise.hi.y <= cardMax.y)
            << square << " crosses " << rise.lo.x << "," << rise.lo.y << " - " << rise.hi.x << ","
            << rise.hi.y << ", off the card " << cardMin.x << "," << cardMin.y << " - " << cardMax.x
            << "," << cardMax.y;
    }
}

// The total stays at 0, so a daub without a tap earns neither the pickup's coins nor those a
// tapped daub pays.
TEST_F(RoundTest, PickupsOnSquaresDaubedWithoutATapAreNotCollected) {
    StartRound(1);
    BingoCard& card = Card(0);
    ClearPickups(card);
    card.AddPickup(Type::Chest, card.GetAllCardSlots()[6], false);
    card.AddPickup(Type::Coin, card.GetAllCardSlots()[7], false);
    DaubWithoutTap(card, {6, 7});
    EXPECT_EQ(Controller().GetChests(), 0);
    EXPECT_EQ(Controller().GetTotalCoins(), 0);
}

TEST_F(RoundTest, APlacedPickupMayReplaceAnInvisibleDoubleCoin) {
    StartRound(1);
    BingoCard& card = Card(0);
    ClearPickups(card);
    // Only square 8 is open, and it carries a double coin.
    for (int i = 0; i < 25; ++i) {
        if (i != 8) DaubWithoutTap(card, {i});
    }
    card.AddPickup(Type::DoubleCoins, card.GetAllCardSlots()[8], false);
    // No square is named, so the card has to choose, and square 8 is the only one left. The double
    // coin on it must not make it count as taken.
    card.AddPickup(Type::Chest, nullptr, true);
    EXPECT_EQ(card.GetAllCardSlots()[8]->GetPickup()->Type, Type::Chest);
    EXPECT_EQ(SquaresWith(card, Type::DoubleCoins).size(), 0u);
}

// The tapped corner and the free centre are too few for a line of five, so the one bingo counted
// has to come from the pickup.
TEST_F(RoundTest, InstantBingoPickupClaimsAPatternThroughItsSquare) {
    StartRound(1);
    BingoCard& card = Card(0);
    ClearPickups(card);
    const int n = Current();
    PutNumber(card, 0, n);
    card.AddPickup(Type::InstantBingo, card.GetAllCardSlots()[0], false);
    TapSquare(card, 0);
    EXPECT_EQ(card.GetNumBingos(), 1);
}

TEST_F(RoundTest, KeysCollectedReachTheProfileOnlyWhenTheRoundFinishes) {
    StartRound(1);
    BingoCard& card = Card(0);
    ClearPickups(card);
    PutNumber(card, 1, Current());
    card.AddPickup(Type::Key, card.GetAllCardSlots()[1], false);
    TapSquare(card, 1);
    // The round keeps the key to itself until it finishes; a change that paid it out at the tap
    // would fail here.
    EXPECT_EQ(Global::CurrentUserData().GetItemCount("key"), 0);
    Controller().FinishGame();
    EXPECT_EQ(Global::CurrentUserData().GetItemCount("key"), 1);
}

}  // namespace
}  // namespace Kestrix::Testing
