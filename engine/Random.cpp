/*
 * Draws from one Mersenne Twister that both Range overloads advance and InitState restarts.
 */
#include "engine/Random.h"

#include <random>

namespace Engine {

namespace {

std::mt19937& Generator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

} // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    // The distribution includes its upper bound, hence the - 1: Range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int> distribution(minInclusive, maxExclusive - 1);
    return distribution(Generator());
}

float Random::Range(float minInclusive, float maxInclusive) {
    // Written as a negation so that a NaN bound also returns minInclusive.
    if (!(maxInclusive > minInclusive)) {
        return minInclusive;
    }
    std::uniform_real_distribution<float> distribution(minInclusive, maxInclusive);
    return distribution(Generator());
}

void Random::InitState(std::uint32_t seed) {
    Generator().seed(seed);
}

} // namespace Engine
