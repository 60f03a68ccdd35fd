/*
 * Checks the geometry of transforms: poses under a parent, rotations built from a direction, and
 * conversion between local and world space. The tests set up a parent and a child that both start
 * as roots, change pose or parent, and compare the results with hand-worked vectors within a
 * tolerance. The expected values assume left-handed axes with y up and z forward.
 */
#include "engine/Transform.h"

#include "testkit/EngineTestSupport.h"
#include "testkit/ExpectNear.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace EngineTests {
namespace {

using Engine::Quaternion;
using Engine::Transform;
using Engine::Vector3;
using Testkit::ExpectNear;

// A positive angle turns forward (+z) towards right (+x), so Yaw(90) maps +z to +x and +x to -z.
Quaternion Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), Engine::VECTOR3_UP);
}

class TransformTest : public testing::Test {
protected:
    SceneFixture fixture;
    Engine::GameObject& parent{fixture.scene->CreateGameObject("Parent")};
    Engine::GameObject& child{fixture.scene->CreateGameObject("Child")};
};

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
    Transform& parentTransform = parent.transform();
    parentTransform.SetPosition({10.0f, 0.0f, 5.0f});
    parentTransform.SetRotation(Yaw(90.0f));
    parentTransform.SetLocalScale({2.0f, 2.0f, 2.0f});
    child.transform().SetPosition({1.0f, 2.0f, 3.0f});
    child.transform().SetRotation(Yaw(30.0f));

    // Keeping the world pose means new local values. The offset from the parent is (-9, 2, -2);
    // turned back by 90 degrees and halved for the scale, it gives the local position (1, 1,
    // -4.5), with a local scale of 0.5.
    child.transform().SetParent(&parentTransform);
    ExpectNear(child.transform().position(), {1.0f, 2.0f, 3.0f});
    ExpectNear(child.transform().Forward(), Yaw(30.0f) * Engine::VECTOR3_FORWARD);
    ExpectNear(child.transform().lossyScale(), {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(child.parent(), &parent);

    child.SetParent(nullptr); // back to the root, still in place
    ExpectNear(child.transform().position(), {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(fixture.scene->RootCount(), 2U);

    child.transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
    // With false the local values stay and the world pose changes instead, the reverse of the
    // first SetParent above.
    child.SetParent(&parent, false);
    ExpectNear(child.transform().localPosition(), {1.0f, 0.0f, 0.0f});
    // Local +x of a parent turned 90 degrees about y faces world -z; scale 2.
    ExpectNear(child.transform().position(), {10.0f, 0.0f, 3.0f});
}

TEST_F(TransformTest, ParentingUnderItselfIsRefused) {
    child.SetParent(&parent);
    // Accepting this would close a loop, since child already hangs under parent. The refusal
    // leaves both links as they were.
    parent.SetParent(&child);
    EXPECT_EQ(parent.parent(), nullptr);
    EXPECT_EQ(child.parent(), &parent);
    EXPECT_TRUE(fixture.capture->Contains(Engine::LogLevel::Error, "under itself"));
}

TEST_F(TransformTest, LookRotationIsLeftHanded) {
    struct Case {
        Vector3 forward;
        Vector3 expectedRight;
    };
    // Right is up cross forward: for forward +x this gives (0, 1, 0) x (1, 0, 0) = (0, 0, -1). The
    // input need not have unit length, as the -3 case shows.
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {{0.0f, 0.0f, -3.0f}, {-1.0f, 0.0f, 0.0f}},
        {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, // straight up: pitched, no NaN
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, // nothing to face: identity
    };
    for (const Case& c : cases) {
        parent.transform().SetRotation(Transform::LookRotation(c.forward));
        // Normalizing a zero vector would divide by zero, so that case expects the forward axis of
        // the identity rotation.
        const Vector3 expectedForward =
            glm::length(c.forward) > 0.0f ? glm::normalize(c.forward) : Engine::VECTOR3_FORWARD;
        ExpectNear(parent.transform().Forward(), expectedForward);
        ExpectNear(parent.transform().Right(), c.expectedRight);
    }
}

TEST_F(TransformTest, FacingAwayFromAPointTurnsTheBackToIt) {
    const Vector3 point{2.0f, 0.0f, 2.0f};
    Transform& transform = parent.transform();
    transform.SetPosition({4.0f, 0.0f, 0.0f});
    transform.SetRotation(Transform::LookRotation(transform.position() - point));
    ExpectNear(transform.Forward(), glm::normalize(Vector3{2.0f, 0.0f, -2.0f}));
    ExpectNear(transform.Up(), Engine::VECTOR3_UP);
    // The point is sqrt(8), about 2.83, away, so its local z is about -2.83 here and +2.83 once
    // LookAt has turned the object round.
    EXPECT_LT(transform.InverseTransformPoint(point).z, 0.0f) << "the point lies behind";

    transform.LookAt(point);
    EXPECT_GT(transform.InverseTransformPoint(point).z, 0.0f);
}

TEST_F(TransformTest, PointsAndDirectionsConvertBothWays) {
    parent.transform().SetPosition({1.0f, 2.0f, 3.0f});
    parent.transform().SetRotation(Yaw(90.0f));
    parent.transform().SetLocalScale({2.0f, 1.0f, 0.5f});
    child.SetParent(&parent, false);
    // The parent's z scale of 0.5 shortens the 4 to 2, and its turn points that along world +x: (1
    // + 2, 2, 3) = (3, 2, 3).
    child.transform().SetLocalPosition({0.0f, 0.0f, 4.0f});
    child.transform().SetLocalRotation(Yaw(-45.0f));

    const Transform& transform = child.transform();
    ExpectNear(transform.TransformPoint({0.0f, 0.0f, 0.0f}), transform.position());
    ExpectNear(transform.position(), {3.0f, 2.0f, 3.0f});
    // A turned child under an unevenly scaled parent is skewed in world space, so the round trips
    // cover more than plain moves and turns.
    for (const Vector3 point :
         {Vector3{0.0f, 0.0f, 0.0f}, Vector3{1.0f, -2.0f, 0.5f}, Vector3{-7.0f, 3.0f, 11.0f}}) {
        ExpectNear(transform.InverseTransformPoint(transform.TransformPoint(point)), point);
        ExpectNear(transform.TransformPoint(transform.InverseTransformPoint(point)), point);
    }
    // Directions turn only: neither scale nor position apply.
    ExpectNear(transform.TransformDirection(Engine::VECTOR3_FORWARD), transform.Forward());
    // The yaws add up: 90 from the parent and -45 from the child make 45.
    ExpectNear(transform.TransformDirection({0.0f, 0.0f, 1.0f}),
               Yaw(45.0f) * Engine::VECTOR3_FORWARD);
    ExpectNear(transform.InverseTransformDirection(transform.Forward()), Engine::VECTOR3_FORWARD);
}

} // namespace
} // namespace EngineTests
