/*
 * Works out the corner points of a shape, adds them to a MeshBuilder with their normals and hands
 * over triangles with an outward direction. Triangle picks the winding from that direction, so the
 * code here need not order the corners for it. Indices count from the start of the whole mesh, so
 * several shapes can be appended to one mesh in turn.
 */
#include "engine/desktop/UnitMeshes.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

namespace Engine::Desktop {

namespace {

constexpr int ROUND_SEGMENTS = 24;
constexpr int SPHERE_STACKS = 12;

// Each face has four vertices of its own, since a vertex holds one normal and the edges must stay
// sharp: 24 vertices and 36 indices. For axis 0 and sign +1 the first corner is (0.5, -0.5, -0.5)
// and the normal (1, 0, 0).
void BuildBox(MeshBuilder& mesh) {
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 normal{0.0f};
            normal[axis] = sign;
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            std::array<Vector3, 4> corners;
            // The corners go round the face, because Quad cuts it along corners 0 and 2.
            const std::array<std::array<float, 2>, 4> signs{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
            for (std::size_t i = 0; i < 4; ++i) {
                corners[i][axis] = sign * h;
                corners[i][u] = signs[i][0] * h;
                corners[i][v] = signs[i][1] * h;
            }
            mesh.Quad(corners[0], corners[1], corners[2], corners[3], normal);
        }
    }
}

void BuildPlane(MeshBuilder& mesh) {
    mesh.Quad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, VECTOR3_UP);
}

void BuildQuad(MeshBuilder& mesh) {
    mesh.Quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
}

// Segment 6 of 24 is a quarter turn, about (0, 0, 0.5); segment 24 comes back to segment 0 and
// closes the ring.
Vector3 Circle(int segment) {
    const float angle =
        glm::two_pi<float>() * static_cast<float>(segment) / static_cast<float>(ROUND_SEGMENTS);
    return {0.5f * std::cos(angle), 0.0f, 0.5f * std::sin(angle)};
}

void BuildCylinder(MeshBuilder& mesh) {
    const Vector3 up{0.0f, 0.5f, 0.0f};
    for (int s = 0; s < ROUND_SEGMENTS; ++s) {
        const Vector3 a = Circle(s);
        const Vector3 b = Circle(s + 1);
        const std::uint32_t a0 = mesh.Add(a - up, glm::normalize(a));
        const std::uint32_t b0 = mesh.Add(b - up, glm::normalize(b));
        const std::uint32_t b1 = mesh.Add(b + up, glm::normalize(b));
        const std::uint32_t a1 = mesh.Add(a + up, glm::normalize(a));
        const Vector3 outward = glm::normalize(a + b);
        mesh.Triangle(a0, b0, b1, outward);
        mesh.Triangle(a0, b1, a1, outward);
    }
    // The caps add the rim points again: the side's vertices there have sideways normals, and a
    // cap needs them along the axis.
    for (float sign : {-1.0f, 1.0f}) {
        const Vector3 normal{0.0f, sign, 0.0f};
        const std::uint32_t centre = mesh.Add(up * sign, normal);
        for (int s = 0; s < ROUND_SEGMENTS; ++s) {
            const std::uint32_t a = mesh.Add(Circle(s) + up * sign, normal);
            const std::uint32_t b = mesh.Add(Circle(s + 1) + up * sign, normal);
            mesh.Triangle(centre, a, b, normal);
        }
    }
}

// Gives a direction of length 1: stack 0 is the top, stack 6 the equator and stack 12 the bottom.
Vector3 SpherePoint(int slice, int stack) {
    const float theta = glm::pi<float>() * static_cast<float>(stack) / SPHERE_STACKS;
    const float phi =
        glm::two_pi<float>() * static_cast<float>(slice) / static_cast<float>(ROUND_SEGMENTS);
    return Vector3{std::sin(theta) * std::cos(phi), std::cos(theta),
                   std::sin(theta) * std::sin(phi)};
}

void BuildSphere(MeshBuilder& mesh) {
    for (int stack = 0; stack < SPHERE_STACKS; ++stack) {
        for (int slice = 0; slice < ROUND_SEGMENTS; ++slice) {
            std::array<std::uint32_t, 4> corner;
            const std::array<std::array<int, 2>, 4> at{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
            Vector3 centre{0.0f};
            for (std::size_t i = 0; i < 4; ++i) {
                const Vector3 direction = SpherePoint(slice + at[i][0], stack + at[i][1]);
                corner[i] = mesh.Add(0.5f * direction, direction);
                // The sum is not divided by four, as Triangle needs just the sign of a dot
                // product.
                centre += direction;
            }
            // The poles' quads have two corners in one place; either
            // triangle that keeps an area is enough.
            mesh.Triangle(corner[0], corner[1], corner[2], centre);
            mesh.Triangle(corner[0], corner[2], corner[3], centre);
        }
    }
}

} // namespace

bool IsClosed(ShapeType shape) {
    return shape != ShapeType::Plane && shape != ShapeType::Quad && shape != ShapeType::Shadow;
}

void AppendUnitShape(ShapeType shape, MeshBuilder& mesh) {
    // There is no default: a value without a case appends nothing.
    switch (shape) {
    case ShapeType::Box:
        BuildBox(mesh);
        break;
    case ShapeType::Plane:
    case ShapeType::Shadow:
        BuildPlane(mesh);
        break;
    case ShapeType::Quad:
        BuildQuad(mesh);
        break;
    case ShapeType::Cylinder:
        BuildCylinder(mesh);
        break;
    case ShapeType::Sphere:
        BuildSphere(mesh);
        break;
    }
}

} // namespace Engine::Desktop
