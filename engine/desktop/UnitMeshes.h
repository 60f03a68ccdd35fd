#pragma once

// The world's shapes as unit meshes (1 m across, centred at the origin), built
// once and drawn scaled by each shape's transform.

#include "engine/Math.h"
#include "engine/ShapeRenderer.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Engine::Desktop {

struct Vertex {
    Vector3 Position;
    Vector3 Normal;
};

struct MeshBuilder {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    std::uint32_t Add(Vector3 position, Vector3 normal) {
        vertices.push_back(Vertex{position, normal});
        return static_cast<std::uint32_t>(vertices.size() - 1);
    }
    // Front faces wind counter-clockwise on the screen; in this left-handed
    // world that is where the edges' cross product points away from the
    // outward normal.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vector3 outward) {
        const Vector3 pa = vertices[a].Position;
        const Vector3 cross = glm::cross(vertices[b].Position - pa, vertices[c].Position - pa);
        if (glm::dot(cross, outward) > 0.0f) {
            std::swap(b, c);
        }
        indices.insert(indices.end(), {a, b, c});
    }
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 normal) {
        const std::uint32_t ia = Add(a, normal);
        const std::uint32_t ib = Add(b, normal);
        const std::uint32_t ic = Add(c, normal);
        const std::uint32_t id = Add(d, normal);
        Triangle(ia, ib, ic, normal);
        Triangle(ia, ic, id, normal);
    }
};

// Every shape, in the order of the drawing's index ranges.
constexpr std::array<ShapeType, 6> UNIT_SHAPES{ShapeType::Box,    ShapeType::Plane,
                                               ShapeType::Quad,   ShapeType::Cylinder,
                                               ShapeType::Sphere, ShapeType::Shadow};

// Whether the shape has an inside that is never seen (its back faces can go).
bool IsClosed(ShapeType shape);

// Appends the shape's unit mesh to `mesh`.
void AppendUnitShape(ShapeType shape, MeshBuilder& mesh);

} // namespace Engine::Desktop
