#pragma once
// Round: one round of a match — both players' scores, whether each has seen the
// outcome, when each recorded, and the round's city and card count.
//
// Stored form: {"uniqueId", "locale", "numCards", "randomSeed", "scores": [int, int],
// "hasSeenOutcome": [bool, bool], "actionTimes": [int64, int64]}. FromJSON throws
// SocialDataError on a malformed round (its message is also logged).
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/Value.h"

namespace Kestrix {

// Malformed stored data of a social game, match or round.
class SocialDataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Round {
  public:
    static constexpr const char* LOG_TAG = "[Round]";
    static constexpr int MAX_PLAYERS = 2;
    static constexpr int32_t NOT_PLAYED = -1;
    static constexpr int64_t NO_TIME = -1;

    std::string _uniqueId;
    std::array<int32_t, MAX_PLAYERS> Scores{NOT_PLAYED, NOT_PLAYED};  // -2 = forfeited
    std::array<bool, MAX_PLAYERS> HasSeenOutcome{false, false};
    std::array<int64_t, MAX_PLAYERS> ActionTimes{NO_TIME, NO_TIME};  // UTC seconds
    std::string Locale;                                              // key of the round's city
    int32_t NumCards = 2;
    int64_t _seed = 0;  // stored only; the round controller deals its own cards

    bool HasScore(int player) const { return Scores.at(player) != NOT_PLAYED; }
    bool IsComplete() const { return HasScore(0) && HasScore(1); }

    ValueMap ToJSON() const;
    static Round FromJSON(const ValueMap& data);
};

}  // namespace Kestrix
