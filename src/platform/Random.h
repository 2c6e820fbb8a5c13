#pragma once
// The process-wide uniform pseudo-random generator. Every random draw of the game
// comes from here, so one seed reproduces a whole run.
//
// The generator is std::mt19937 (fully specified by the standard) with our own
// mapping to ranges, so the same seed gives the same draws with any standard library.
#include <cstdint>

namespace Kestrix {

class Random {
  public:
    // A seed from the system's entropy source, for runs that were given none.
    static uint32_t EntropySeed();
    // Re-seeds the generator.
    static void InitState(uint32_t seed);
    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // A real in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // A real in [0, 1].
    static float Value();
    // The raw next 32 bits.
    static uint32_t NextBits();
};

}  // namespace Kestrix
