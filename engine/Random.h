#pragma once

#include <cstdint>

namespace Engine {

// The game's random numbers: one generator for the process, seeded from the
// system at start-up; tests seed it to repeat a sequence. Main loop only.
class Random {
public:
    // An integer from minInclusive to maxExclusive - 1, uniformly; minInclusive
    // when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // A float from minInclusive to maxInclusive.
    static float Range(float minInclusive, float maxInclusive);
    static void InitState(std::uint32_t seed);
};

} // namespace Engine
