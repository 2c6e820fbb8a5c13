/*
 * Draws take 32-bit words from one shared std::mt19937 through NextBits, so the order of calls
 * across the program decides what each caller gets.
 */
#include "platform/Random.h"

#include <random>

namespace Kestrix {
namespace {

std::mt19937& Generator() {
    static std::mt19937 generator(5489u);
    return generator;
}

}  // namespace

uint32_t Random::EntropySeed() {
    std::random_device entropy;
    return static_cast<uint32_t>(entropy());
}

void Random::InitState(uint32_t seed) {
    Generator().seed(seed);
}

uint32_t Random::NextBits() {
    return static_cast<uint32_t>(Generator()());
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widening first keeps the subtraction from overflowing when the bounds lie more than an int
    // apart.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps every value of the span equally likely.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t bits;
    // With a span of 10 the limit is 4294967290: the six words from there up are drawn again, so
    // one call may consume several.
    do {
        bits = NextBits();
    } while (bits >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(bits % span));
}

float Random::Value() {
    return static_cast<float>(NextBits() / 4294967295.0);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace Kestrix
