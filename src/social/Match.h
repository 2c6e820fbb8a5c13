#pragma once
// Match: three rounds played in order by both players of a game.
//
// Stored form: {"rounds": [round, round, round]}. `StartingUser` is not stored.
#include <cstdint>
#include <vector>

#include "base/Value.h"
#include "social/Round.h"

namespace Kestrix {

class Match {
  public:
    static constexpr const char* LOG_TAG = "[Match]";
    static constexpr int NUM_ROUNDS = 3;

    std::vector<Round> Rounds;
    int32_t StartingUser = 0;  // the player index that opened the match

    ValueMap ToJSON() const;
    // Throws SocialDataError when a round is not a JSON object or is malformed.
    static Match FromJSON(const ValueMap& data);
};

}  // namespace Kestrix
