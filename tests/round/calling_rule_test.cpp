// The round's clock length, the deck and the calling rule.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <set>

#include "profile/Preferences.h"
#include "support/RoundWorld.h"

namespace Kestrix::Testing {
namespace {

struct LengthCase {
    const char* name;
    int cards;
    bool longGame;
    bool debugBuild;
    float seconds;
    // Lets the test library print the case's name instead of its raw bytes.
    friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
};

class RoundLength : public RoundTest, public ::testing::WithParamInterface<LengthCase> {
  protected:
    // The build kind must be known before the world is constructed, so it goes in through the base
    // constructor. GetParam() is static and can therefore be called this early.
    RoundLength()
        : RoundTest([] {
              HeadlessPlatform::Options o;
              o.debugBuild = GetParam().debugBuild;
              return o;
          }()) {}
};

TEST_P(RoundLength, FollowsGameTimeAndExtraTimePerCard) {
    const LengthCase& c = GetParam();
    // The preference has to be stored before NewGame, which works out the length of the clock.
    game->platform.store.SetInt("longGame", c.longGame ? 1 : 0);
    Controller().NewGame(c.cards, nullptr);
    EXPECT_FLOAT_EQ(Controller().TotalTime(), c.seconds);
    EXPECT_EQ(Controller().TimeLeft(), static_cast<int>(c.seconds));
}

// The first card gets 70 s and each further one 22 s, so four cards give 70 + 3 * 22 = 136 and
// eight give 70 + 7 * 22 = 224. The long game of 600 s applies in a debug build only; a release
// build ignores the preference.
INSTANTIATE_TEST_SUITE_P(Cards, RoundLength,
                         ::testing::Values(LengthCase{"one", 1, false, true, 70},
                                           LengthCase{"two", 2, false, true, 92},
                                           LengthCase{"four", 4, false, true, 136},
                                           LengthCase{"eight", 8, false, true, 224},
                                           LengthCase{"longGameDebug", 1, true, true, 600},
                                           LengthCase{"longGameRelease", 1, true, false, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoundTest, MissingRoundGlobalsFallBackToTheirDefaultsWithALogLine) {
    // With the entry gone the default of 70 is used, and the second card still adds its 22 s.
    RemoveGlobal("game_time");
    Controller().NewGame(2, nullptr);
    EXPECT_FLOAT_EQ(Controller().TotalTime(), 92);
    EXPECT_TRUE(log.Contains("Global game_time not found, assigning 70"));
}

TEST_F(RoundTest, DeckIsEveryNumberOnceInEachDeal) {
    Controller().NewGame(1, nullptr);
    const std::vector<int> first = Controller().RemainingNumbers();
    // 75 entries, 75 different values, lowest 1 and highest 75: together these leave no number out
    // and none repeated.
    ASSERT_EQ(first.size(), 75u);
    EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 75u);
    EXPECT_EQ(*std::min_element(first.begin(), first.end()), 1);
    EXPECT_EQ(*std::max_element(first.begin(), first.end()), 75);
    Controller().NewGame(1, nullptr);
    const std::vector<int> second = Controller().RemainingNumbers();
    EXPECT_EQ(std::set<int>(second.begin(), second.end()).size(), 75u);
}

TEST_F(RoundTest, StartGameCallsTheFirstBallAndRaisesNumberChanged) {
    std::vector<int> called;
    // Subscribed before the round starts, because the start itself calls the first ball.
    Subscription s = Controller().NumberChanged.Subscribe([&](int n) { called.push_back(n); });
    StartRound(1);
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called[0], Current());
    EXPECT_EQ(Controller().RemainingBallCount(), 74);
}

TEST_F(RoundTest, DaubOnOneCardWaitsWhileAnotherCardStillShowsTheNumber) {
    StartRound(2);
    const int n = Current();
    // The same number is put on both cards, in different squares, so one daub still leaves it open
    // on the other card.
    PutNumber(Card(0), 0, n);
    PutNumber(Card(1), 1, n);
    TapSquare(Card(0), 0);
    EXPECT_EQ(Current(), n) << "card 1 (hidden, but in play) still shows the number";
    TapSquare(Card(1), 1);
    EXPECT_NE(Current(), n);
}

TEST_F(RoundTest, NextBallPressCostsTimeWhileTheNumberIsShownAndIsFreeOtherwise) {
    StartRound(1);
    const int n = Current();
    PutNumber(Card(0), 3, n);
    const float before = Controller().TimeElapsed();
    int penalties = 0;
    Subscription s = Controller().TimePenalized.Subscribe([&](int w) {
        ++penalties;
        EXPECT_EQ(w, n);
    });
    // The number is still on the card, so the press keeps the ball, adds 5 s to the elapsed time
    // and reports the number that was passed over.
    TapNextBall();
    EXPECT_EQ(Current(), n);
    EXPECT_EQ(penalties, 1);
    EXPECT_FLOAT_EQ(Controller().TimeElapsed(), before + 5);

    // Once no card shows the number, the same press calls a new ball and costs nothing.
    RemoveNumber(Card(0), n);
    TapNextBall();
    EXPECT_NE(Current(), n);
    EXPECT_EQ(penalties, 1);
}

TEST_F(RoundTest, DeckRunningOutCallsNoFurtherBall) {
    StartRound(1);
    // 74 balls are left after the start, so 80 calls go past the end of the deck and the extra
    // ones must do no harm.
    for (int i = 0; i < 80; ++i) Controller().GenerateBall();
    EXPECT_EQ(Controller().RemainingBallCount(), 0);
    const int last = Current();
    // Without this the press would be held back by the number on the card, and the test would not
    // reach the empty deck.
    RemoveNumber(Card(0), last);
    TapNextBall();
    EXPECT_EQ(Current(), last);
    EXPECT_TRUE(Controller().IsPlaying());
}

TEST_F(RoundTest, WrongMarkOnTheCalledNumberIsRemovedFirstThenDaubed) {
    StartRound(1);
    BingoCard& card = Card(0);
    const int n = Current();
    // Takes the called number off the card first; a second square holding it would keep the ball
    // from changing at the end.
    RemoveNumber(card, n);
    // The deck runs from 1 to 75, so 200 can never be the called number.
    PutNumber(card, 7, 200);  // a number that is not called: the tap is wrong
    BingoCardSlot* slot = card.GetAllCardSlots()[7];
    TapSquare(card, 7);
    EXPECT_EQ(slot->LastDaubType, BingoCardSlot::DaubType::DaubInvalid);
    EXPECT_TRUE(slot->IsDaubVisible());
    EXPECT_FALSE(slot->IsFilled());

    slot->SetBingoNumber(n);  // now the marked square holds the called number
    // The square now matches the call but still carries the wrong mark, so this tap only clears
    // it. It takes another tap to daub the square and bring the next ball.
    TapSquare(card, 7);
    EXPECT_EQ(slot->LastDaubType, BingoCardSlot::DaubType::DaubUp);
    EXPECT_FALSE(slot->IsFilled());
    EXPECT_EQ(Current(), n) << "the wrong mark does not count as a daub";
    EXPECT_EQ(game->platform.audio.Effects().back(), "daub_up");

    TapSquare(card, 7);
    EXPECT_TRUE(slot->IsFilled());
    EXPECT_EQ(slot->LastDaubType, BingoCardSlot::DaubType::DaubDown);
    EXPECT_NE(Current(), n);
}

}  // namespace
}  // namespace Kestrix::Testing
