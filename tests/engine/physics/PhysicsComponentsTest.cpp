/*
 * Checks that raycasts see the collider components of a scene as they are at the moment of the
 * cast. The shared layout is a floor at height 0 and a box above it, and most tests send the same
 * ray straight down and tell from the distance which of the two was hit. Components are changed
 * through their transform, active state, enabled state or parent, and the ray is cast again. The
 * last test builds two scenes to show that their colliders stay apart.
 */
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PlaneCollider.h"
#include "testkit/EngineTestSupport.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <optional>

namespace EngineTests {
namespace {

using Engine::BoxCollider;
using Engine::Physics;
using Engine::PlaneCollider;
using Engine::Ray;
using Engine::Vector3;

// The ray starts 10 up, so the distance to a hit is 10 minus the height of the surface: 10 for the
// floor and 8.5 for the top of the box at 1.5.
const Ray DOWN_AT_ORIGIN({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f});

class PhysicsComponentsTest : public testing::Test {
protected:
    PhysicsComponentsTest() {
        floor.center = {0.0f, 0.0f, 0.0f};
        box.transform().SetPosition({0.0f, 1.0f, 0.0f});
        fixture.RunFrames(1);
    }

    // Empty when nothing is hit, which keeps a miss apart from a distance of 0.
    std::optional<float> DistanceDown() const {
        const auto hit = Physics::Raycast(DOWN_AT_ORIGIN);
        return hit ? std::optional<float>(hit->Distance) : std::nullopt;
    }

    // Must stay the first member: the objects and components below are created from its scene
    // while the members are initialised in order.
    SceneFixture fixture;
    Engine::GameObject& floorObject{fixture.scene->CreateGameObject("Floor")};
    PlaneCollider& floor{floorObject.AddComponent<PlaneCollider>()};
    Engine::GameObject& boxObject{fixture.scene->CreateGameObject("Box")};
    BoxCollider& box{boxObject.AddComponent<BoxCollider>()};
};

TEST_F(PhysicsComponentsTest, NearestColliderIsHitWithItsObject) {
    const auto hit = Physics::Raycast(DOWN_AT_ORIGIN);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Collider.Get(), &box);
    EXPECT_EQ(hit->gameObject(), &boxObject);
    EXPECT_NEAR(hit->Distance, 8.5f, 1e-4f); // the top of a 1 m box centred 1 m up
    EXPECT_NEAR(hit->Point.y, 1.5f, 1e-4f);
    EXPECT_NEAR(hit->Normal.y, 1.0f, 1e-4f);

    // The box top is 8.5 away and the floor 10, so a limit of 8.4 leaves both out of reach.
    EXPECT_FALSE(Physics::Raycast(DOWN_AT_ORIGIN, 8.4f));
    EXPECT_TRUE(Physics::Raycast(DOWN_AT_ORIGIN, 8.5f)); // exactly at the limit counts
}

TEST_F(PhysicsComponentsTest, CollidersFollowTheirTransformAtEveryRaycast) {
    struct Case {
        const char* name;
        Vector3 position;
        Vector3 scale;
        Engine::Quaternion rotation;
        Vector3 center; // local
        std::optional<float> distance;
    };
    const Engine::Quaternion level{1, 0, 0, 0};
    // Scaled up, the box is 4 high around y = 1, so its top is at 3 and the distance 7. With the
    // local centre at 1 and a scale of 2, the centre is at 1 + 2 = 3 and the top at 4, distance 6.
    // Upside down, the centre is at 3 - 1 = 2 and the top at 2.5, distance 7.5.
    const Case cases[] = {
        {"as built", {0, 1, 0}, {1, 1, 1}, level, {0, 0, 0}, 8.5f},
        {"moved aside, the floor is hit", {3, 1, 0}, {1, 1, 1}, level, {0, 0, 0}, 10.0f},
        {"raised", {0, 4, 0}, {1, 1, 1}, level, {0, 0, 0}, 5.5f},
        {"scaled up", {0, 1, 0}, {1, 4, 1}, level, {0, 0, 0}, 7.0f},
        {"local centre scaled with the object", {0, 1, 0}, {1, 2, 1}, level, {0, 1, 0}, 6.0f},
        {"local centre off to the side", {0, 1, 0}, {1, 1, 1}, level, {2, 0, 0}, 10.0f},
        // Half a turn about z: the local centre 1 m up ends 1 m below the object.
        {"turned upside down",
         {0, 3, 0},
         {1, 1, 1},
         glm::angleAxis(glm::radians(180.0f), Engine::VECTOR3_FORWARD),
         {0, 1, 0},
         7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No frame is run between these changes and the cast, so the cast itself has to pick up
        // the new pose, scale and centre.
        box.transform().SetPositionAndRotation(c.position, c.rotation);
        box.transform().SetLocalScale(c.scale);
        box.center = c.center;
        const auto distance = DistanceDown();
        ASSERT_EQ(distance.has_value(), c.distance.has_value());
        if (distance) {
            EXPECT_NEAR(*distance, *c.distance, 1e-4f);
        }
    }
}

TEST_F(PhysicsComponentsTest, OnlyEnabledCollidersOfActiveObjectsTakePart) {
    ASSERT_EQ(Physics::ColliderCount(*fixture.scene), 2u);

    boxObject.SetActive(false);
    // With the box out, the ray goes on to the floor. A miss would read as -1 and fail the
    // comparison instead of dereferencing an empty optional.
    EXPECT_NEAR(DistanceDown().value_or(-1), 10.0f, 1e-4f);
    boxObject.SetActive(true);
    EXPECT_NEAR(DistanceDown().value_or(-1), 8.5f, 1e-4f);

    box.SetEnabled(false);
    EXPECT_NEAR(DistanceDown().value_or(-1), 10.0f, 1e-4f);
    box.SetEnabled(true);

    // A hidden parent hides the collider of its child.
    Engine::GameObject& holder = fixture.scene->CreateGameObject("Holder");
    boxObject.SetParent(&holder);
    holder.SetActive(false);
    EXPECT_NEAR(DistanceDown().value_or(-1), 10.0f, 1e-4f);
    holder.SetActive(true);

    // Destroyed: still hit until the end of the frame, then gone and its hits read empty.
    const auto hit = Physics::Raycast(DOWN_AT_ORIGIN);
    Engine::Destroy(boxObject);
    fixture.RunFrames(1);
    EXPECT_FALSE(hit->Collider);
    EXPECT_NEAR(DistanceDown().value_or(-1), 10.0f, 1e-4f);
    EXPECT_EQ(Physics::ColliderCount(*fixture.scene), 1u);
}

TEST_F(PhysicsComponentsTest, FinitePlaneIsScaledWithItsObject) {
    Engine::Destroy(boxObject);
    fixture.RunFrames(1);
    // The size is the full extent: 2 x 2 reaches 1 to each side, and the scale of 3 stretches only
    // x, so the edges are at x = ±3 and z = ±1.
    floor.size = Engine::Vector2{2.0f, 2.0f};
    floorObject.transform().SetLocalScale({3.0f, 1.0f, 1.0f});
    const auto castAt = [](float x, float z) {
        return Physics::Raycast(Ray({x, 10.0f, z}, {0.0f, -1.0f, 0.0f})).has_value();
    };
    EXPECT_TRUE(castAt(2.9f, 0.0f));
    EXPECT_FALSE(castAt(3.1f, 0.0f));
    EXPECT_TRUE(castAt(0.0f, 0.9f));
    EXPECT_FALSE(castAt(0.0f, 1.1f));
}

TEST(PhysicsSceneTest, EachSceneSeesOnlyItsOwnColliders) {
    // Held by pointer so that the scene can be destroyed in the middle of the test.
    auto other = std::make_unique<SceneFixture>();
    other->scene->CreateGameObject("Box").AddComponent<BoxCollider>();
    other->RunFrames(1);
    SceneFixture fixture; // its scene is current now
    fixture.RunFrames(1);
    // Without a scene argument the current scene is searched. The other scene's box stands at the
    // origin, right under this ray, so a hit here would mean that colliders leak between scenes.
    EXPECT_FALSE(Physics::Raycast(DOWN_AT_ORIGIN));
    EXPECT_TRUE(Physics::Raycast(*other->scene, DOWN_AT_ORIGIN));
    const Engine::Scene* gone = other->scene.get();
    other.reset(); // its colliders leave with it
    EXPECT_EQ(Physics::ColliderCount(*gone), 0u);
}

} // namespace
} // namespace EngineTests
