/*
 * Checks the ray intersection functions on their own, then the world that stores shapes and picks
 * the nearest hit. Shapes are added by value and afterwards addressed by the id that the add
 * returned, which is also what a hit reports. The tests use boxes and planes placed so that the
 * expected distances can be worked out by hand, including the misses: parallel rays, rays pointing
 * away, and limits that are too short.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/Intersection.h"
#include "testkit/ExpectNear.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace Engine {
namespace {

using Testkit::ExpectNear;

// The components are in the order w, x, y, z, so the leading 1 means no turn.
const Quaternion IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};

TEST(IntersectionTest, RayAgainstOrientedBox) {
    const Vector3 half{0.5f, 0.5f, 0.5f};
    const Quaternion turned = glm::angleAxis(glm::radians(45.0f), VECTOR3_UP);
    struct Case {
        const char* name;
        Ray ray;
        Quaternion rotation;
        std::optional<float> distance;
        Vector3 normal;
    };
    // Distances are lengths along the ray: the slanted direction covers √(0.2² + 1²) = √1.04 for
    // each unit down, hence 4.5 * √1.04. The ray from x = 2.5 has only come in to 1.6 at the
    // height of the top, outside the half width of 0.5. Turned by 45°, the box points an edge at
    // the ray, 0.5 * √2 = 0.70711 from its centre. A ray that starts inside the box counts as a
    // miss.
    const Case cases[] = {
        {"from above", Ray({0, 5, 0}, {0, -1, 0}), IDENTITY, 4.5f, {0, 1, 0}},
        // 4.5 m down and 0.9 m inwards: lands on the top at x = 0.1.
        {"slanted onto the top",
         Ray({1, 5, 0}, {-0.2f, -1, 0}),
         IDENTITY,
         4.5f * std::sqrt(1.04f),
         {0, 1, 0}},
        {"slanted past the box", Ray({2.5f, 5, 0}, {-0.2f, -1, 0}), IDENTITY, std::nullopt, {}},
        {"turned box, edge first", Ray({-5, 0, 0}, {1, 0, 0}), turned, 5.0f - 0.70711f, {}},
        {"beside", Ray({0.6f, 5, 0}, {0, -1, 0}), IDENTITY, std::nullopt, {}},
        {"pointing away", Ray({0, 5, 0}, {0, 1, 0}), IDENTITY, std::nullopt, {}},
        {"parallel outside a slab", Ray({0, 0.6f, -5}, {0, 0, 1}), IDENTITY, std::nullopt, {}},
        {"from inside", Ray({0, 0, 0}, {0, 0, 1}), IDENTITY, std::nullopt, {}},
        {"zero direction", Ray({0, 5, 0}, {0, 0, 0}), IDENTITY, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = IntersectRayBox(c.ray, {0, 0, 0}, half, c.rotation);
        ASSERT_EQ(hit.has_value(), c.distance.has_value());
        if (hit) {
            EXPECT_NEAR(hit->Distance, *c.distance, 1e-4f);
            ExpectNear(hit->Point, c.ray.GetPoint(*c.distance));
            // A zero normal in a case means that none is checked: two faces meet at the edge that
            // is hit, so no single normal is expected.
            if (glm::length(c.normal) > 0.0f) {
                ExpectNear(hit->Normal, c.normal);
            }
        }
    }
}

TEST(IntersectionTest, RayAgainstPlane) {
    const auto down = IntersectRayPlane(Ray({1, 2, 3}, {0, -1, 0}), {0, 0, 0}, VECTOR3_UP);
    ASSERT_TRUE(down.has_value());
    EXPECT_FLOAT_EQ(down->Distance, 2.0f);
    ExpectNear(down->Point, {1, 0, 3});
    ExpectNear(down->Normal, VECTOR3_UP);

    const auto fromBelow = IntersectRayPlane(Ray({0, -1, 0}, {0, 1, 0}), {0, 0, 0}, VECTOR3_UP);
    ASSERT_TRUE(fromBelow.has_value()); // two-sided
    // The normal faces the side that the ray comes from, so from below it is the plane's own
    // normal reversed.
    ExpectNear(fromBelow->Normal, -VECTOR3_UP);

    // A ray parallel to the plane misses, and so does one that leads away from it: the plane is
    // not searched for behind the origin.
    EXPECT_FALSE(IntersectRayPlane(Ray({0, 1, 0}, {1, 0, 0}), {0, 0, 0}, VECTOR3_UP));
    EXPECT_FALSE(IntersectRayPlane(Ray({0, 1, 0}, {0, 1, 0}), {0, 0, 0}, VECTOR3_UP));
}

TEST(PhysicsWorldTest, NearestColliderWins) {
    PhysicsWorld world;
    const ColliderId floor = world.AddPlane(PlaneShape::FromNormal({0, 0, 0}, VECTOR3_UP));
    const ColliderId box = world.AddBox(BoxShape{{0, 1, 0}, {0.5f, 0.5f, 0.5f}, IDENTITY});
    const Ray down({0, 10, 0}, {0, -1, 0});

    auto hit = world.Raycast(down);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->Collider, box);
    EXPECT_FLOAT_EQ(hit->Distance, 8.5f);

    // At x = 3 the ray passes the box, which ends at 0.5, and reaches the floor.
    hit = world.Raycast(Ray({3, 10, 0}, {0, -1, 0}));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->Collider, floor);
    ExpectNear(hit->Point, {3, 0, 0});

    EXPECT_FALSE(world.Raycast(down, 8.0f).has_value()); // beyond the maximum distance
    EXPECT_TRUE(world.Raycast(down, 8.5f).has_value());  // exactly at it
    EXPECT_FALSE(world.Raycast(down, -1.0f).has_value());

    // The shape is replaced under the same id. The box now spans x from 4.5 to 5.5, out of the
    // ray's way.
    EXPECT_TRUE(world.SetBox(box, BoxShape{{5, 1, 0}, {0.5f, 0.5f, 0.5f}, IDENTITY}));
    EXPECT_EQ(world.Raycast(down)->Collider, floor);
    EXPECT_FALSE(world.SetPlane(box, PlaneShape{})); // a box stays a box
    EXPECT_TRUE(world.Remove(floor));
    // The id is no longer known after the first removal, so the second reports false.
    EXPECT_FALSE(world.Remove(floor));
    EXPECT_FALSE(world.Raycast(down).has_value());
    EXPECT_FALSE(world.Contains(floor));
    // A default id names no collider.
    EXPECT_FALSE(world.Contains(ColliderId{}));
}

TEST(PhysicsWorldTest, FinitePlaneIsARectangleOnItsOwnAxes) {
    PhysicsWorld world;
    PlaneShape floor;
    floor.Point = {10, 0, 0};
    floor.Rotation = glm::angleAxis(glm::radians(90.0f), VECTOR3_UP); // own x runs along world -z
    // The rectangle reaches 2 along its own x and 0.5 along its own z. After the quarter turn that
    // is x from 9.5 to 10.5 and z from -2 to 2 in the world.
    floor.Size = Vector2{4.0f, 1.0f};
    world.AddPlane(floor);
    auto castAt = [&](float x, float z) {
        return world.Raycast(Ray({x, 5, z}, {0, -1, 0})).has_value();
    };
    EXPECT_TRUE(castAt(10.0f, 0.0f));
    EXPECT_TRUE(castAt(10.0f, 1.9f)); // 4 m along world z after the turn
    EXPECT_TRUE(castAt(10.4f, 0.0f));
    EXPECT_FALSE(castAt(10.6f, 0.0f));
    EXPECT_FALSE(castAt(10.0f, 2.1f));

    const PlaneShape wall = PlaneShape::FromNormal({0, 0, 5}, {0, 0, -2});
    // The given normal has length 2 and comes back with length 1.
    ExpectNear(wall.Normal(), {0, 0, -1});
    // Straight down is the opposite of up, the one direction for which the axis of a turn from up
    // is not unique.
    ExpectNear(PlaneShape::FromNormal({}, {0, -1, 0}).Normal(), {0, -1, 0});
}

} // namespace
} // namespace Engine
