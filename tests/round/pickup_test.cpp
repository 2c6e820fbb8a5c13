// Pickups placed on new cards and collected by daubs.
#include <gtest/gtest.h>

#include <ostream>

#include "backend/Global.h"
#include "round/Pickup.h"
#include "support/RoundWorld.h"

namespace Kestrix::Testing {
namespace {

using Type = Pickup::PickupType;

std::vector<BingoCardSlot*> SquaresWith(BingoCard& card, Type type) {
    std::vector<BingoCardSlot*> found;
    for (BingoCardSlot* slot : card.GetAllCardSlots()) {
        Pickup* p = slot->GetPickup();
        if (p && p->IsOn() && p->Type == type) found.push_back(slot);
    }
    return found;
}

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

TEST_F(RoundTest, PlacementNeverPicksTheFirstOfSeveralCandidates) {
    StartRound(1);
    BingoCard& card = Card(0);
    ClearPickups(card);
    // Leave squares 3 and 9 open: the single-cycle shuffle always moves 3 away.
    for (int i = 0; i < 25; ++i) {
        if (i != 3 && i != 9) DaubWithoutTap(card, {i});
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        card.AddPickup(Type::Key, nullptr, false);
        EXPECT_FALSE(card.GetAllCardSlots()[3]->GetPickup()->IsOn());
        EXPECT_TRUE(card.GetAllCardSlots()[9]->GetPickup()->IsOn());
        ClearPickups(card);
    }
}

TEST_F(RoundTest, PlacementOnAFullCardIsDroppedSilently) {
    StartRound(1);
    BingoCard& card = Card(0);
    for (int i = 0; i < 40; ++i) card.AddPickup(Type::Coin, nullptr, false);
    EXPECT_EQ(SquaresWith(card, Type::Coin).size() + SquaresWith(card, Type::Chest).size() +
                  SquaresWith(card, Type::Key).size(),
              24u);
}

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
    ClearPickups(card);
    const int n = Current();
    PutNumber(card, 3, n);
    card.AddPickup(c.type, card.GetAllCardSlots()[3], false);
    const int firstDaubCoins = 5;
    TapSquare(card, 3);
    EXPECT_EQ(Controller().GetTotalCoins(), firstDaubCoins + c.coins);
    EXPECT_EQ(Controller().GetChests(), c.chests);
    EXPECT_EQ(Controller().GetItemCount("key"), c.keys);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Collecting,
                         ::testing::Values(CollectCase{"Coin", Type::Coin, 5, 0, 0},
                                           CollectCase{"DoubleCoins", Type::DoubleCoins, 5, 0, 0},
                                           CollectCase{"Chest", Type::Chest, 0, 1, 0},
                                           CollectCase{"Key", Type::Key, 0, 0, 1},
                                           CollectCase{"Freeze", Type::Freeze, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(Global::CurrentUserData().GetItemCount("key"), 0);
    Controller().FinishGame();
    EXPECT_EQ(Global::CurrentUserData().GetItemCount("key"), 1);
}

}  // namespace
}  // namespace Kestrix::Testing
