#pragma once

#include "engine/Math.h"

#include <gtest/gtest.h>

namespace Testkit {

// Each component within `tolerance` (metres, or whatever the vector holds).
inline void ExpectNear(Engine::Vector3 actual, Engine::Vector3 expected, float tolerance = 1e-4F) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

} // namespace Testkit
