#pragma once
// Test fixture for rounds: the game's round on the headless platform with a known
// set of globals, and helpers that arrange cards and tap squares as a player does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "autoplay/HeadlessGame.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "round/BingoCard.h"
#include "round/BingoCardSlot.h"
#include "round/GameController.h"

namespace Kestrix::Testing {

// The globals the round tests play with (the shipped values, fixed here so the
// tests do not move when the content is rebalanced).
Json DefaultGlobals();

class RoundTest : public ::testing::Test {
  protected:
    RoundTest() : RoundTest(HeadlessPlatform::Options{}) {}
    explicit RoundTest(const HeadlessPlatform::Options& platform);
    ~RoundTest() override;

    // Replaces globals (key -> value) before a round starts.
    void SetGlobal(const std::string& key, Json value);
    void RemoveGlobal(const std::string& key);
    // Stores an entry as it is, without wrapping it in {"value": ...}.
    void SetRawGlobal(const std::string& key, Json entry);
    // Replaces the records of one data set ("Powerups", "PowerupWeights", "Cities",
    // "Levels", "Store", "SlotMachine").
    void SetRecords(const std::string& set, Json records);

    // NewGame + the game screen, then frames until the first ball is called.
    void StartRound(int cards);
    // The same for the new-player start's tutorial round.
    void StartTutorialRound();
    // Frames of 1/60 s.
    void Advance(float seconds) { game->platform.Advance(seconds); }
    void Step() { game->platform.Step(); }

    GameController& Controller() const { return game->Controller(); }
    BingoCard& Card(int index) const;
    int Current() const;
    // Gives square `index` of `card` the number (swapping with the square that had
    // it, if any), so the card holds it exactly there.
    void PutNumber(BingoCard& card, int index, int number);
    // Takes `number` off `card` (the square gets a number that is never called).
    void RemoveNumber(BingoCard& card, int number);
    // Taps a square of a card, making the card the visible one first.
    void TapSquare(BingoCard& card, int index);
    void TapNextBall();
    void TapBingo(BingoCard* card = nullptr);
    // Daubs squares without a tap (as power-ups do): no points, no pickups.
    void DaubWithoutTap(BingoCard& card, std::initializer_list<int> indices);
    // Clears every pickup of a card, so daubs pay only their own rewards.
    void ClearPickups(BingoCard& card);

    MemoryLogSink log;
    std::unique_ptr<HeadlessGame> game;

  private:
    void WaitForStart();
    void ApplyGlobals();
    Json _globals;
    Json _records = Json::object();
    int _neverCalled = 100;
};

}  // namespace Kestrix::Testing
