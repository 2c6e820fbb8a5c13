// Power-ups in the round: the meter, the draw's column, every effect, and the
// spotlight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

#include "backend/Global.h"
#include "profile/Preferences.h"
#include "profile/UserData.h"
#include "round/BingoCardControls.h"
#include "round/GamePowerUpMeter.h"
#include "round/GameScreen.h"
#include "round/GameTimer.h"
#include "round/Pickup.h"
#include "support/RoundWorld.h"

namespace Kestrix::Testing {
namespace {

using Type = Pickup::PickupType;
// These constants go into the records and settings below and are used again in the expectations,
// so a new value here changes both sides together.
constexpr float FREEZE_SECONDS = 10;
constexpr float SPOTLIGHT_SECONDS = 8;
// Seconds added for each card after the first: with four cards a spotlight lasts 8 + 3 * 2 = 14
// seconds.
constexpr int SPOTLIGHT_PER_CARD = 2;

// The second column gets the same weight as the first, so a draw from it looks just like one from
// the first. Only the third column can be told apart by what is drawn.
Json PowerupRecord(const std::string& name, bool premium, float weight, float weight3,
                   float duration = 0) {
    return {{"name", name},          {"premium", premium},  {"weight", weight},
            {"weight_2", weight},    {"weight_3", weight3}, {"duration", duration},
            {"friendly_name", name}, {"description", ""},   {"icon", "powerups/" + name + ".png"}};
}

// Every record draws equally from "weight"; none draws from "weight_3" except
// "freeze", so a draw from that column is always a freeze.
Json PowerupRecords() {
    // No record is premium, so an item that stands for normal power-ups in general can draw any of
    // the nine.
    Json records = Json::object();
    for (const char* name :
         {"daub1", "daub2", "daub3", "daub4", "double_coins", "give_chest", "instant_bingo"}) {
        records[name] = PowerupRecord(name, false, 10, 0);
    }
    records["freeze"] = PowerupRecord("freeze", false, 10, 10, FREEZE_SECONDS);
    records["spotlight"] = PowerupRecord("spotlight", false, 10, 0, SPOTLIGHT_SECONDS);
    return records;
}

// A single row serves every number of cards from 1 to 8. The thresholds are daubs per second: a
// player under 0.3 is slow enough for the third column once the delay has passed.
Json OneWeightRow() {
    return {{"all",
             {{"min_cards", 1},
              {"max_cards", 8},
              {"weight_2_threshold", 0.5},
              {"weight_3_threshold", 0.3}}}};
}

// Puts known rates, records and weights in place before any round starts. The tests then work on
// two sides that have to agree: the controller, which holds the charge and the drawn power-up, and
// the meter on the screen, which shows them and takes the tap.
class PowerUps : public RoundTest {
  protected:
    PowerUps() {
        SetGlobal("powerup_charge_per_daub_low", 0.2);
        SetGlobal("powerup_charge_per_daub_mid", 0.125);
        SetGlobal("powerup_charge_per_daub_high", 0.1);
        SetGlobal("powerup_weight_delay", 30);
        // The number of double coins a "double_coins" power-up hides on each card, as the test of
        // that effect expects.
        SetGlobal("coin_pickup_coins_added", 2);
        SetGlobal("extra_spotlight_time_per_card", SPOTLIGHT_PER_CARD);
        LoadRecords(PowerupRecords(), OneWeightRow());
    }

    // Replaces both tables. A test that needs other content calls it again before it starts the
    // round, because the first power-up is drawn at the start.
    void LoadRecords(const Json& powerups, const Json& weights) {
        SetRecords("Powerups", powerups);
        SetRecords("PowerupWeights", weights);
    }

    UserData& Profile() const { return Global::CurrentUserData(); }

    // Looks the meter up in the scene at each call and expects exactly one.
    GamePowerUpMeter& Meter() const {
        auto meters = game->platform.scene.Root().GetComponentsInChildren<GamePowerUpMeter>();
        EXPECT_EQ(meters.size(), 1u);
        return *meters.front();
    }

    // The player owns `count` of one specific power-up, so every draw is that one.
    void Own(const std::string& name, int count = 5) { Profile().AddItem(name, count, false); }

    // A round whose meter holds `name`, fully charged.
    void StartReadyRound(int cards, const std::string& name) {
        // The item must be owned before the start, since the round draws its first power-up then
        // and would find nothing. The charge is set on the controller and on the meter, because
        // writing the controller's field directly is not the path a daub takes.
        Own(name);
        StartRound(cards);
        Controller().PowerUpMeter = 1;
        Meter().SetPowerUpProgress(1);
    }

    // Taps the meter and tells whether it fired, judged by the "use_powerup" sound. Earlier sounds
    // are cleared first, so the list afterwards holds only what the tap caused; callers that
    // expect a refusal look for "not_active" at its end.
    bool TapMeter() {
        game->platform.audio.ClearEffects();
        EXPECT_TRUE(game->platform.scene.TapNode(Meter().GetNode()));
        const auto& effects = game->platform.audio.Effects();
        return std::find(effects.begin(), effects.end(), "use_powerup") != effects.end();
    }

    // Daubs the current number on the first card, as a player's tap does.
    void DaubCurrent() {
        BingoCard& card = Card(0);
        // The number is put on square 0 at each call, so the tap is correct whatever was dealt
        // there, and the same square serves again and again.
        PutNumber(card, 0, Current());
        TapSquare(card, 0);
    }

    // Counts only pickups that are switched on. The null check comes first, since a square may
    // have no pickup to ask.
    static int CountPickups(BingoCard& card, Type type) {
        int count = 0;
        for (BingoCardSlot* slot : card.GetAllCardSlots()) {
            Pickup* p = slot->GetPickup();
            count += p && p->IsOn() && p->Type == type;
        }
        return count;
    }
};

// ---- the meter ------------------------------------------------------------------

struct ChargeCase {
    int cards;
    float perDaub;
    friend void PrintTo(const ChargeCase& c, std::ostream* os) { *os << c.cards << " cards"; }
};

class Charging : public PowerUps, public ::testing::WithParamInterface<ChargeCase> {};

// The charge is checked on the controller and on the screen after a single daub, so a rate that
// reaches only one of them is noticed.
TEST_P(Charging, ACorrectDaubChargesByTheCardsInPlay) {
    Own("daub1");
    StartRound(GetParam().cards);
    DaubCurrent();
    EXPECT_FLOAT_EQ(Controller().PowerUpMeter, GetParam().perDaub);
    EXPECT_FLOAT_EQ(Meter().ShownValue(), GetParam().perDaub);
}

// The steps lie between one and two cards and between three and four. The cases on both sides of
// each step hold the borders in place.
INSTANTIATE_TEST_SUITE_P(PowerUps, Charging,
                         ::testing::Values(ChargeCase{1, 0.2f}, ChargeCase{2, 0.125f},
                                           ChargeCase{3, 0.125f}, ChargeCase{4, 0.1f},
                                           ChargeCase{8, 0.1f}));

// With eight cards a daub normally charges 0.1, so a meter full after one daub can only be the
// switch's doing.
TEST_F(PowerUps, TheFastPowerUpsSwitchFillsTheMeterWithOneDaub) {
    Preferences::SetPref("fastPowerups", true);
    Own("daub1");
    StartRound(8);
    DaubCurrent();
    EXPECT_TRUE(Controller().IsPowerUpReady());
}

// Eight daubs at 0.2 would make 1.6; the charge has to stop at 1.
TEST_F(PowerUps, TheMeterStopsAtFull) {
    Own("daub1");
    StartRound(1);
    for (int i = 0; i < 8; ++i) DaubCurrent();
    EXPECT_FLOAT_EQ(Controller().PowerUpMeter, 1);
    EXPECT_TRUE(Controller().IsPowerUpReady());
}

// Without a drawn power-up even a correct daub charges nothing. The full charge is then forced in,
// to show that a tap is refused for want of a power-up and not for want of charge.
TEST_F(PowerUps, NothingToDrawLeavesTheMeterEmptyAndDeaf) {
    StartRound(1);  // no power-up items at all
    EXPECT_FALSE(Controller().CurrentPowerUp());
    EXPECT_EQ(Meter().Current(), PowerUpType::None);
    DaubCurrent();
    EXPECT_FLOAT_EQ(Controller().PowerUpMeter, 0);
    Controller().PowerUpMeter = 1;
    EXPECT_FALSE(TapMeter());
    EXPECT_EQ(game->platform.audio.Effects().back(), "not_active");
}

// The charge is 0.2 here. The refused tap must also leave the stock of five untouched.
TEST_F(PowerUps, APartlyChargedMeterDoesNotFire) {
    Own("daub1");
    StartRound(1);
    DaubCurrent();
    EXPECT_FALSE(TapMeter());
    EXPECT_EQ(game->platform.audio.Effects().back(), "not_active");
    EXPECT_EQ(Profile().GetItemCount("daub1"), 5);
}

TEST_F(PowerUps, ChargingPausesWhileAFreezeOrSpotlightRuns) {
    Own("daub1");
    StartRound(1);
    Controller().AddFreezeTime(5);
    DaubCurrent();
    EXPECT_FLOAT_EQ(Controller().PowerUpMeter, 0);
    // One second longer than the freeze, so the next daub charges again at the normal rate of 0.2.
    Advance(6);
    DaubCurrent();
    EXPECT_FLOAT_EQ(Controller().PowerUpMeter, 0.2f);
}

TEST_F(PowerUps, ChargingPausesWhileASpotlightRuns) {
    StartReadyRound(1, "spotlight");
    EXPECT_TRUE(TapMeter());
    ASSERT_TRUE(Controller().IsSpotlightActive());
    DaubCurrent();
    EXPECT_FLOAT_EQ(Controller().PowerUpMeter, 0);
}

// The hint is due from second 3 to second 8. The checks at 2.9, 3.1 and 8.2 seconds keep a little
// away from the borders, so the exact frame of a change does not matter.
TEST_F(PowerUps, AFullMeterSoundsAndHintsAfterThreeSecondsForFive) {
    Own("daub1");
    StartRound(1);
    game->platform.audio.ClearEffects();
    Controller().PowerUpMeter = 1;
    Meter().SetPowerUpProgress(1);
    EXPECT_EQ(game->platform.audio.Effects().back(), "powerup_recharge");
    EXPECT_TRUE(Meter().ParticlesOn());
    Advance(2.9f);
    EXPECT_FALSE(Meter().HintShown());
    Advance(0.2f);
    EXPECT_TRUE(Meter().HintShown());
    Advance(5.1f);
    EXPECT_FALSE(Meter().HintShown());
}

// The last check comes six seconds after the meter filled, in the middle of the time the hint
// would have been up had the tap not cancelled it.
TEST_F(PowerUps, FiringBeforeTheHintCancelsIt) {
    StartReadyRound(1, "daub1");
    Advance(1);
    EXPECT_TRUE(TapMeter());
    EXPECT_FALSE(Meter().ParticlesOn());
    Advance(5);
    EXPECT_FALSE(Meter().HintShown());
}

// The record's icon is "powerups/freeze.png", while the sprite is named without the ending. After
// a reset the shown value is -1, not the 0 of a meter that is merely empty.
TEST_F(PowerUps, TheMeterShowsTheWaitingKindsIcon) {
    Own("freeze");
    StartRound(1);
    EXPECT_EQ(Meter().Current(), PowerUpType::Freeze);
    ASSERT_TRUE(Meter().IncomingIcon);
    EXPECT_EQ(Meter().IncomingIcon->sprite, "powerups/freeze");
    Meter().ResetPowerMeter();
    EXPECT_EQ(Meter().IncomingIcon->sprite, "");
    EXPECT_FLOAT_EQ(Meter().ShownValue(), -1);
}

// ---- the draw ----------------------------------------------------------------------

TEST_F(PowerUps, TheRoundsFirstSecondsDrawFromTheFirstColumn) {
    // Unlike an item for one specific power-up, this one leaves the choice to the weights. The
    // third column would give nothing but freezes, so more than two kinds rule it out; forty draws
    // from nine equal weights practically never show so few.
    Profile().AddItem("normal_powerup", 50, false);
    StartRound(1);
    std::set<PowerUpType> drawn;
    for (int i = 0; i < 40; ++i) {
        Controller().GeneratePowerUp();
        drawn.insert(Controller().CurrentPowerUp()->Type);
    }
    EXPECT_GT(drawn.size(), 2u);  // "weight" gives every normal record a share
}

// 31 seconds is just past the delay of 30 set in the fixture. From the first column a freeze would
// come about once in nine draws, so twenty in a row show that the third is in use.
TEST_F(PowerUps, ASlowDauberDrawsFromTheThirdColumnOnceTheDelayHasPassed) {
    Profile().AddItem("normal_powerup", 50, false);
    StartRound(1);
    Advance(31);  // no daubs: 1 daub (the free centre) in 31 s is under 0.3 per second
    for (int i = 0; i < 20; ++i) {
        Controller().GeneratePowerUp();
        EXPECT_EQ(Controller().CurrentPowerUp()->Type, PowerUpType::Freeze);
    }
}

// Waits as long as the slow player does, but then daubs. The rate is worked out at the draw over
// the whole time so far, about 0.8 per second here, which lies above both thresholds.
TEST_F(PowerUps, AFastDauberKeepsTheFirstColumn) {
    Profile().AddItem("normal_powerup", 50, false);
    StartRound(8);
    Advance(31);
    BingoCard& last = Card(7);
    for (int i = 0; i < 24; ++i) DaubWithoutTap(last, {i});  // 25 daubs in 31 s
    std::set<PowerUpType> drawn;
    for (int i = 0; i < 40; ++i) {
        Controller().GeneratePowerUp();
        drawn.insert(Controller().CurrentPowerUp()->Type);
    }
    EXPECT_GT(drawn.size(), 2u);
}

// The same idle 31 seconds that lead to the third column when a row exists. Without a row there
// are no thresholds, and the draw stays with the first column.
TEST_F(PowerUps, AnEmptyWeightTableKeepsTheFirstColumn) {
    LoadRecords(PowerupRecords(), Json::object());
    Profile().AddItem("normal_powerup", 50, false);
    StartRound(1);
    Advance(31);
    std::set<PowerUpType> drawn;
    for (int i = 0; i < 40; ++i) {
        Controller().GeneratePowerUp();
        drawn.insert(Controller().CurrentPowerUp()->Type);
    }
    EXPECT_GT(drawn.size(), 2u);
}

TEST_F(PowerUps, ADrawnNameWithoutARecordIsLoggedAndStillFires) {
    // The developer switch draws "spotlight", which this content lacks.
    LoadRecords(Json{{"freeze", PowerupRecord("freeze", false, 10, 10, FREEZE_SECONDS)}},
                OneWeightRow());
    // The switch wins over what the player owns: the stock holds only a freeze, yet a spotlight is
    // drawn. Two cards are needed so that the time per extra card is more than zero.
    Preferences::SetPref("spotlightPowerup", true);
    StartReadyRound(2, "freeze");
    EXPECT_TRUE(log.Contains(
        "[GAMECONTROLLER] Error picking a powerup, not found in server data: spotlight"));
    EXPECT_EQ(Meter().Current(), PowerUpType::Spotlight);
    EXPECT_TRUE(TapMeter());
    // No record, no duration: only the time per extra card.
    EXPECT_FLOAT_EQ(Controller().SpotlightTimeLeft(), SPOTLIGHT_PER_CARD);
}

// Here the record exists but its name has no type of its own. The power-up then takes balls from
// the deck as a daub does, while the item used up is still counted under the record's name, from 5
// to 4.
TEST_F(PowerUps, ARecordNameMissingFromTheLookupIsLoggedAndActsAsDaub1) {
    LoadRecords(Json{{"mega_daub", PowerupRecord("mega_daub", false, 10, 10)}}, OneWeightRow());
    StartReadyRound(1, "mega_daub");
    EXPECT_TRUE(log.Contains("[USER_DATA] Invalid powerup string: mega_daub"));
    EXPECT_EQ(Controller().CurrentPowerUp()->Type, PowerUpType::Daub1);
    const size_t deck = Controller().RemainingNumbers().size();
    EXPECT_TRUE(TapMeter());
    EXPECT_LT(Controller().RemainingNumbers().size(), deck);
    EXPECT_EQ(Profile().GetItemCount("mega_daub"), 4);
}

// ---- the effects ----------------------------------------------------------------

TEST_F(PowerUps, FiringConsumesCountsAnnouncesAndDrawsTheNext) {
    StartReadyRound(1, "freeze");
    // Declared before the subscription, whose callback writes to it, and so destroyed after it.
    std::string announced;
    auto sub = Controller().PowerUpUsed.Subscribe([&](const std::string& n) { announced = n; });
    EXPECT_TRUE(TapMeter());
    EXPECT_EQ(announced, "freeze");
    EXPECT_EQ(Profile().GetItemCount("freeze"), 4);
    EXPECT_EQ(Controller().GetStat("use_powerup"), 1);
    EXPECT_EQ(Controller().NumPowerupsUsed(), 1);
    EXPECT_FLOAT_EQ(Controller().PowerUpMeter, 0);
    // Firing draws again at once. Four freezes are left and nothing else is owned, so the next one
    // is a freeze too.
    ASSERT_TRUE(Controller().CurrentPowerUp());
    EXPECT_EQ(Controller().CurrentPowerUp()->Type, PowerUpType::Freeze);
}

TEST_F(PowerUps, FreezeStopsTheClockForItsDuration) {
    StartReadyRound(1, "freeze");
    EXPECT_TRUE(TapMeter());
    // Read after the tap, when the clock already stands still; nine seconds later it must show
    // exactly the same.
    const float left = Controller().ExactTimeLeft();
    Advance(FREEZE_SECONDS - 1);
    EXPECT_FLOAT_EQ(Controller().ExactTimeLeft(), left);
    // Twelve seconds after the tap the freeze has been over for about two. Asking for a drop of
    // 1.5 leaves room for the frames around its end.
    Advance(3);
    EXPECT_LT(Controller().ExactTimeLeft(), left - 1.5f);
}

// Finishing in the middle of a freeze has to clear both the time left and the frozen look of the
// timer, so neither is carried past the round.
TEST_F(PowerUps, AFreezeStillRunningEndsWithTheRound) {
    StartReadyRound(1, "freeze");
    EXPECT_TRUE(TapMeter());
    ASSERT_TRUE(game->Screen().Timer->IsFrozenLook());
    Controller().FinishGame();
    EXPECT_FALSE(game->Screen().Timer->IsFrozenLook());
    EXPECT_FLOAT_EQ(Controller().FreezeTimeLeft(), 0);
}

TEST_F(PowerUps, DoubleCoinsHidesCoinsOnEveryCard) {
    StartReadyRound(3, "double_coins");
    EXPECT_TRUE(TapMeter());
    for (BingoCard* card : Controller().AllCards()) {
        EXPECT_EQ(CountPickups(*card, Type::DoubleCoins), 2);
    }
}

// One on each card, in contrast to the chests, which go to only some of the cards.
TEST_F(PowerUps, InstantBingoLandsOnEveryCard) {
    StartReadyRound(3, "instant_bingo");
    EXPECT_TRUE(TapMeter());
    for (BingoCard* card : Controller().AllCards()) {
        EXPECT_EQ(CountPickups(*card, Type::InstantBingo), 1);
    }
}

class GiveChest : public PowerUps, public ::testing::WithParamInterface<int> {};

// The parameter is the selected card. Cards are dealt with a chest of their own, so the test
// counts what was added and not what is there: one on the selected card and one on another, two in
// all.
TEST_P(GiveChest, WithThreeCardsServesTwoIncludingTheSelected) {
    const int selected = GetParam();
    StartReadyRound(3, "give_chest");
    Controller().ShowActiveCard(selected, true);
    std::vector<int> before;
    for (BingoCard* card : Controller().AllCards())
        before.push_back(CountPickups(*card, Type::Chest));
    EXPECT_TRUE(TapMeter());
    int served = 0;
    for (int i = 0; i < 3; ++i) {
        const int added = CountPickups(Card(i), Type::Chest) - before[static_cast<size_t>(i)];
        served += added;
        if (i == selected) {
            EXPECT_EQ(added, 1);
        }
    }
    EXPECT_EQ(served, 2);
}

INSTANTIATE_TEST_SUITE_P(PowerUps, GiveChest, ::testing::Values(0, 1, 2));

class Drops : public PowerUps, public ::testing::WithParamInterface<int> {};

// The callback only notes which cards are served and in what order, so no pickups are needed. Half
// is rounded up: (5 + 1) / 2 = 3 of five cards, and the only card of a one-card round. The
// selected card comes first.
TEST_P(Drops, ServeHalfTheCardsOnceEachNeverTheLastUnlessSelected) {
    const int n = GetParam();
    StartRound(n);
    for (int trial = 0; trial < 20; ++trial) {
        // Goes round the cards, so that even with eight of them each is selected at least twice in
        // the twenty trials, the last one included.
        const int selected = trial % n;
        Controller().ShowActiveCard(selected, true);
        std::vector<BingoCard*> served;
        Controller().DropPowerupsOnCards([&](BingoCard& c) { served.push_back(&c); });
        const std::set<BingoCard*> distinct(served.begin(), served.end());
        ASSERT_EQ(served.size(), static_cast<size_t>((n + 1) / 2));
        EXPECT_EQ(distinct.size(), served.size());
        EXPECT_EQ(served.front(), &Card(selected));
        if (selected != n - 1) {
            EXPECT_FALSE(distinct.contains(&Card(n - 1)));
        }
    }
}

// The upper end is not included: one to eight cards.
INSTANTIATE_TEST_SUITE_P(PowerUps, Drops, ::testing::Range(1, 9));

TEST_F(PowerUps, SpotlightWithFourCardsLastsItsDurationPlusThreeExtras) {
    StartReadyRound(4, "spotlight");
    // The number is placed before the tap, because the spotlight marks the ball that is current
    // when it fires.
    for (int i = 0; i < 4; ++i) PutNumber(Card(i), 7, Current());
    EXPECT_TRUE(TapMeter());
    EXPECT_FLOAT_EQ(Controller().SpotlightTimeLeft(), SPOTLIGHT_SECONDS + 3 * SPOTLIGHT_PER_CARD);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Card(i).GetAllCardSlots()[7]->SpotlightReticleVisible()) << "card " << i;
    }
    // The fourth card is not the one shown on a phone, so its button has to point the player to
    // it.
    EXPECT_TRUE(game->Screen().CardSelector->ButtonAt(3)->Highlight());
}

TEST_F(PowerUps, SpotlightMarksEachNewCallAndLeavesTheLastMarkWhenItEnds) {
    StartReadyRound(1, "spotlight");
    BingoCard& card = Card(0);
    PutNumber(card, 2, Current());
    EXPECT_TRUE(TapMeter());
    EXPECT_TRUE(card.GetAllCardSlots()[2]->SpotlightReticleVisible());
    // The coming ball is read from the front of the deck and put on the card before it is called,
    // since the mark is set at the call. The mark then moves from square 2 to square 4.
    const int next = Controller().RemainingNumbers().front();
    PutNumber(card, 4, next);
    Controller().GenerateBall();
    ASSERT_EQ(Current(), next);
    EXPECT_FALSE(card.GetAllCardSlots()[2]->SpotlightReticleVisible());
    EXPECT_TRUE(card.GetAllCardSlots()[4]->SpotlightReticleVisible());
    Advance(SPOTLIGHT_SECONDS + 1);
    EXPECT_FALSE(Controller().IsSpotlightActive());
    EXPECT_TRUE(card.GetAllCardSlots()[4]->SpotlightReticleVisible());
    // The end of the spotlight takes no mark away; the daub of the marked square does.
    TapSquare(card, 4);
    EXPECT_FALSE(card.GetAllCardSlots()[4]->SpotlightReticleVisible());
}

// ---- daubs on upcoming balls ----------------------------------------------------------

TEST_F(PowerUps, DaubThreeSkipsBallsOnNoCardAndKeepsThemInFront) {
    StartReadyRound(2, "daub3");
    // A copy of the deck before the tap. Both the set-up and the expected result are read from it,
    // while the tap changes the controller's own list.
    std::vector<int> deck = Controller().RemainingNumbers();
    ASSERT_GE(deck.size(), 6u);
    // The first two upcoming balls lie on no card; the next three on both.
    for (int i = 0; i < 2; ++i) {
        RemoveNumber(Card(0), deck[static_cast<size_t>(i)]);
        RemoveNumber(Card(1), deck[static_cast<size_t>(i)]);
    }
    for (int i = 2; i < 5; ++i) {
        // Squares 0 to 2 of both cards get the third to fifth ball, so each of the three balls
        // daubs two squares.
        PutNumber(Card(0), i - 2, deck[static_cast<size_t>(i)]);
        PutNumber(Card(1), i - 2, deck[static_cast<size_t>(i)]);
    }
    // Taken before the tap, so that only the six daubed squares count: the multipliers 1, 2, 3, 4,
    // 5 and 5 add up to 20, which makes 200 points.
    const int score = Controller().GetScore();
    EXPECT_TRUE(TapMeter());
    // The two balls that were passed over stay at the front in their old order, followed by
    // everything behind the three that were used.
    std::vector<int> expected{deck[0], deck[1]};
    expected.insert(expected.end(), deck.begin() + 5, deck.end());
    EXPECT_EQ(Controller().RemainingNumbers(), expected);
    for (int i = 2; i < 5; ++i) {
        EXPECT_TRUE(Card(0).GetAllCardSlots()[static_cast<size_t>(i - 2)]->IsFilled());
        EXPECT_TRUE(Card(1).GetAllCardSlots()[static_cast<size_t>(i - 2)]->IsFilled());
    }
    // daub_points per square, under the growing multiplier (at most 5).
    EXPECT_EQ(Controller().GetScore() - score, 10 * (1 + 2 + 3 + 4 + 5 + 5));
}

TEST_F(PowerUps, ADaubPowerUpWithFewUsefulBallsLeftDaubsWhatItCan) {
    StartReadyRound(1, "daub4");
    BingoCard& card = Card(0);
    const std::vector<int> deck = Controller().RemainingNumbers();
    // All the deck's numbers leave the card before the two are put on it; the other way round, the
    // loop would take these out again.
    for (int number : deck) RemoveNumber(card, number);
    // Only the balls at places 10 and 30 are useful, so the power-up has to search deep into the
    // deck. It asks for four, finds two, and must leave the rest of the deck in its order.
    PutNumber(card, 20, deck[10]);
    PutNumber(card, 21, deck[30]);
    EXPECT_TRUE(TapMeter());
    std::vector<int> expected = deck;
    std::erase(expected, deck[10]);
    std::erase(expected, deck[30]);
    EXPECT_EQ(Controller().RemainingNumbers(), expected);
    EXPECT_TRUE(card.GetAllCardSlots()[20]->IsFilled());
    EXPECT_TRUE(card.GetAllCardSlots()[21]->IsFilled());
}

}  // namespace
}  // namespace Kestrix::Testing
