// The bot's walking pace on the game clock.

#include "autoplay/PoseWalker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace AutoplayTests {
namespace {

using Autoplay::PoseWalker;
using Engine::Vector3;

constexpr float FRAME = 1.0f / 60.0f;

// Frames until the walker is within 1 mm of the goal, at most `limit`; no
// frame may go further than walking pace allows.
int FramesToReach(PoseWalker& walker, Vector3 goal, int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
        const Vector3 before = walker.Position();
        const float left = walker.StepTowards(goal, FRAME);
        const Vector3 step = walker.Position() - before;
        EXPECT_LE(std::hypot(step.x, step.z), PoseWalker::WALK_SPEED * FRAME * 1.0001f);
        EXPECT_LE(std::abs(step.y), PoseWalker::PHONE_SPEED * FRAME * 1.0001f);
        if (left < 0.001f) {
            return frame;
        }
    }
    return -1;
}

TEST(PoseWalker, WalksAtWalkingPaceTowardsAGoalAhead) {
    PoseWalker walker;
    walker.Reset({0.0f, 1.4f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // 6 m at 1.2 m/s: 5 s.
    EXPECT_NEAR(FramesToReach(walker, {0.0f, 1.4f, 6.0f}, 1000), 300, 2);
}

TEST(PoseWalker, TurnsOnTheSpotBeforeWalkingToAGoalBehind) {
    PoseWalker walker;
    walker.Reset({0.0f, 1.4f, 0.0f}, {0.0f, 0.0f, 1.0f});
    walker.StepTowards({0.0f, 1.4f, -3.0f}, FRAME);
    EXPECT_FLOAT_EQ(walker.Position().z, 0.0f);
    // Half a turn at TURN_SPEED (about 1 s), then 3 m at walking pace (2.5 s);
    // walking starts before the turn is complete.
    const int frames = FramesToReach(walker, {0.0f, 1.4f, -3.0f}, 1000);
    EXPECT_GT(frames, 150);
    EXPECT_LT(frames, 240);
    EXPECT_LT(walker.Forward().z, -0.99f);
}

TEST(PoseWalker, HoldsThePhoneWithinReachOfTheBody) {
    PoseWalker walker;
    walker.Reset({0.0f, 1.4f, 0.0f}, {0.0f, 0.0f, 1.0f});
    for (int frame = 0; frame < 600; ++frame) {
        walker.StepTowards({0.0f, 3.0f, 0.0f}, FRAME);
    }
    EXPECT_FLOAT_EQ(walker.Position().y, PoseWalker::MAX_PHONE_HEIGHT);
    for (int frame = 0; frame < 600; ++frame) {
        walker.StepTowards({0.0f, 0.0f, 0.0f}, FRAME);
    }
    EXPECT_FLOAT_EQ(walker.Position().y, PoseWalker::MIN_PHONE_HEIGHT);
}

} // namespace
} // namespace AutoplayTests
