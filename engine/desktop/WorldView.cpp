#include "engine/desktop/WorldView.h"

#include "engine/ShapeRenderer.h"
#include "engine/Transform.h"
#include "engine/effects/ParticleSystem.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace Engine::Desktop {

namespace {

constexpr int ROUND_SEGMENTS = 16;
constexpr int SPHERE_STACKS = 8;
constexpr float FLOOR_TILE_METRES = 1.0f;
constexpr int MAX_TILES_PER_SIDE = 48;
constexpr int PARTICLE_COUNT = 10;
constexpr float PARTICLE_SPREAD_METRES = 0.6f;
const Vector3 LIGHT_DIRECTION = glm::normalize(Vector3{0.4f, 1.0f, -0.3f}); // towards the light

// A face of a unit shape in its local space.
struct LocalFace {
    std::vector<Vector3> Points;
    Vector3 Normal;
    float Shade{1.0f}; // a floor's alternate tiles are a little darker, so motion shows
};

void AddQuad(std::vector<LocalFace>& faces, Vector3 a, Vector3 b, Vector3 c, Vector3 d,
             Vector3 normal) {
    faces.push_back(LocalFace{{a, b, c, d}, normal});
}

std::vector<LocalFace> BoxFaces() {
    std::vector<LocalFace> faces;
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 normal{0.0f};
            normal[axis] = sign;
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            std::array<Vector3, 4> corners;
            const std::array<std::array<float, 2>, 4> signs{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
            for (std::size_t i = 0; i < 4; ++i) {
                corners[i][axis] = sign * h;
                corners[i][u] = signs[i][0] * h;
                corners[i][v] = signs[i][1] * h;
            }
            AddQuad(faces, corners[0], corners[1], corners[2], corners[3], normal);
        }
    }
    return faces;
}

// A flat grid of tiles, so that a large floor sorts well against what stands on it.
std::vector<LocalFace> PlaneFaces(int tilesX, int tilesZ) {
    std::vector<LocalFace> faces;
    for (int i = 0; i < tilesX; ++i) {
        for (int j = 0; j < tilesZ; ++j) {
            const float x0 = -0.5f + static_cast<float>(i) / static_cast<float>(tilesX);
            const float x1 = -0.5f + static_cast<float>(i + 1) / static_cast<float>(tilesX);
            const float z0 = -0.5f + static_cast<float>(j) / static_cast<float>(tilesZ);
            const float z1 = -0.5f + static_cast<float>(j + 1) / static_cast<float>(tilesZ);
            AddQuad(faces, {x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}, VECTOR3_UP);
            faces.back().Shade = (i + j) % 2 == 0 ? 1.0f : 0.92f;
        }
    }
    return faces;
}

std::vector<LocalFace> QuadFaces() {
    std::vector<LocalFace> faces;
    AddQuad(faces, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0},
            {0, 0, -1});
    return faces;
}

Vector3 Circle(int segment, float y) {
    const float angle =
        glm::two_pi<float>() * static_cast<float>(segment) / static_cast<float>(ROUND_SEGMENTS);
    return {0.5f * std::cos(angle), y, 0.5f * std::sin(angle)};
}

std::vector<LocalFace> CylinderFaces() {
    std::vector<LocalFace> faces;
    LocalFace top{{}, VECTOR3_UP};
    LocalFace bottom{{}, -VECTOR3_UP};
    for (int s = 0; s < ROUND_SEGMENTS; ++s) {
        const Vector3 a = Circle(s, -0.5f);
        const Vector3 b = Circle(s + 1, -0.5f);
        const Vector3 mid = Circle(s, 0.0f) + Circle(s + 1, 0.0f);
        AddQuad(faces, a, b, b + Vector3{0, 1, 0}, a + Vector3{0, 1, 0},
                glm::normalize(Vector3{mid.x, 0.0f, mid.z}));
        top.Points.push_back(a + Vector3{0, 1, 0});
        bottom.Points.push_back(a);
    }
    faces.push_back(top);
    faces.push_back(bottom);
    return faces;
}

Vector3 SpherePoint(int slice, int stack) {
    const float theta = glm::pi<float>() * static_cast<float>(stack) / SPHERE_STACKS;
    const float phi =
        glm::two_pi<float>() * static_cast<float>(slice) / static_cast<float>(ROUND_SEGMENTS);
    return 0.5f * Vector3{std::sin(theta) * std::cos(phi), std::cos(theta),
                          std::sin(theta) * std::sin(phi)};
}

std::vector<LocalFace> SphereFaces() {
    std::vector<LocalFace> faces;
    for (int stack = 0; stack < SPHERE_STACKS; ++stack) {
        for (int slice = 0; slice < ROUND_SEGMENTS; ++slice) {
            const Vector3 a = SpherePoint(slice, stack);
            const Vector3 b = SpherePoint(slice + 1, stack);
            const Vector3 c = SpherePoint(slice + 1, stack + 1);
            const Vector3 d = SpherePoint(slice, stack + 1);
            const Vector3 centre = (a + b + c + d) * 0.25f;
            AddQuad(faces, a, b, c, d, glm::normalize(centre));
        }
    }
    return faces;
}

bool IsClosed(ShapeType shape) {
    return shape != ShapeType::Plane && shape != ShapeType::Quad;
}

class FaceProjector {
public:
    explicit FaceProjector(const Camera& camera)
        : model(camera.Model())
        , forward(model.Forward())
        , nearDepth(std::max(camera.nearClipPlane, 0.01f))
        , farDepth(camera.farClipPlane) {}

    // objectToWorld: the shape's frame before its size; sizeScale: the size
    // (zero on a flat shape's own axis) times any extra scale.
    void Add(const ShapeRenderer& renderer, const glm::mat4& objectToWorld, Vector3 sizeScale,
             std::vector<ProjectedFace>& out) const {
        const glm::mat4 shapeToWorld = glm::scale(objectToWorld, sizeScale);
        // Normals from the frame with every zero size taken as 1, since a flat
        // shape is flattened exactly along its normal.
        Vector3 normalScale = sizeScale;
        for (int axis = 0; axis < 3; ++axis) {
            if (std::abs(normalScale[axis]) < 1.0e-6f) {
                normalScale[axis] = 1.0f;
            }
        }
        const glm::mat3 normalMatrix =
            glm::transpose(glm::inverse(glm::mat3(glm::scale(objectToWorld, normalScale))));
        const bool isClosed = IsClosed(renderer.shape);
        for (const LocalFace& face : Faces(renderer.shape, shapeToWorld)) {
            std::vector<Vector3> world;
            world.reserve(face.Points.size());
            Vector3 centre{0.0f};
            for (const Vector3& point : face.Points) {
                world.push_back(Vector3(shapeToWorld * glm::vec4(point, 1.0f)));
                centre += world.back();
            }
            centre /= static_cast<float>(world.size());
            Vector3 normal = normalMatrix * face.Normal;
            const float normalLength = glm::length(normal);
            if (normalLength <= 0.0f) {
                continue; // flattened by a zero size
            }
            normal /= normalLength;
            const bool isFacingCamera = glm::dot(normal, model.Position - centre) > 0.0f;
            if (!isFacingCamera) {
                if (isClosed) {
                    continue;
                }
                normal = -normal;
            }
            Project(world, Lit(renderer.color, normal, face.Shade), renderer.sortingLayer, out);
        }
    }

private:
    std::vector<LocalFace> Faces(ShapeType shape, const glm::mat4& shapeToWorld) const {
        switch (shape) {
        case ShapeType::Box:
            return BoxFaces();
        case ShapeType::Plane: {
            auto tiles = [&](int column) {
                const float metres = glm::length(Vector3(shapeToWorld[column]));
                return std::clamp(static_cast<int>(std::ceil(metres / FLOOR_TILE_METRES)), 1,
                                  MAX_TILES_PER_SIDE);
            };
            return PlaneFaces(tiles(0), tiles(2));
        }
        case ShapeType::Quad:
            return QuadFaces();
        case ShapeType::Cylinder:
            return CylinderFaces();
        case ShapeType::Sphere:
            return SphereFaces();
        }
        return {};
    }

    static Color Lit(const Color& color, const Vector3& normal, float shade) {
        const float light =
            shade * (0.6f + 0.4f * std::max(glm::dot(normal, LIGHT_DIRECTION), 0.0f));
        return Color{color.R * light, color.G * light, color.B * light, color.A};
    }

    float DepthOf(const Vector3& point) const { return glm::dot(point - model.Position, forward); }

    // Sutherland-Hodgman against the near plane, then the camera's projection.
    void Project(const std::vector<Vector3>& world, const Color& color, int layer,
                 std::vector<ProjectedFace>& out) const {
        std::vector<Vector3> clipped;
        bool isAnyBeforeFar = false;
        for (std::size_t i = 0; i < world.size(); ++i) {
            const Vector3& a = world[i];
            const Vector3& b = world[(i + 1) % world.size()];
            const float da = DepthOf(a);
            const float db = DepthOf(b);
            isAnyBeforeFar = isAnyBeforeFar || da <= farDepth;
            if (da >= nearDepth) {
                clipped.push_back(a);
            }
            if ((da >= nearDepth) != (db >= nearDepth)) {
                const float t = (nearDepth - da) / (db - da);
                clipped.push_back(a + (b - a) * t);
            }
        }
        if (clipped.size() < 3 || !isAnyBeforeFar) {
            return;
        }
        ProjectedFace face{{}, color, 0.0f, layer};
        for (const Vector3& point : clipped) {
            const auto screen = model.WorldToScreenPoint(point);
            if (!screen) {
                return;
            }
            face.Points.emplace_back(screen->x, screen->y);
            face.Depth += screen->z;
        }
        face.Depth /= static_cast<float>(clipped.size());
        out.push_back(std::move(face));
    }

    PerspectiveCamera model;
    Vector3 forward;
    float nearDepth;
    float farDepth;
};

// Fixed directions spread over a sphere (golden-angle spiral).
Vector3 ParticleDirection(int index) {
    const float y = 1.0f - 2.0f * (static_cast<float>(index) + 0.5f) / PARTICLE_COUNT;
    const float radius = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float angle = 2.399963f * static_cast<float>(index);
    return {radius * std::cos(angle), y, radius * std::sin(angle)};
}

} // namespace

std::vector<ProjectedFace> WorldView::Project(const Scene& scene, const Camera& camera) {
    const FaceProjector projector(camera);
    std::vector<ProjectedFace> faces;
    for (const ShapeRenderer* renderer : scene.FindObjectsOfType<ShapeRenderer>()) {
        if (!renderer->enabled() || renderer->IsDestroyPending()) {
            continue;
        }
        const glm::mat4 origin =
            glm::translate(renderer->transform().localToWorldMatrix(), renderer->center);
        const auto* effect = renderer->GetComponent<ParticleSystem>();
        if (effect == nullptr) {
            projector.Add(*renderer, origin, renderer->size, faces);
            continue;
        }
        if (!effect->isPlaying()) {
            continue;
        }
        // The effect's particles fly outwards and shrink over its duration.
        const float progress = effect->duration > 0.0f
                                   ? std::fmod(effect->playbackTime() / effect->duration, 1.0f)
                                   : 1.0f;
        const float shrink = std::max(1.0f - progress, 0.05f);
        for (int i = 0; i < PARTICLE_COUNT; ++i) {
            const Vector3 offset = ParticleDirection(i) * (PARTICLE_SPREAD_METRES * progress);
            projector.Add(*renderer, glm::translate(glm::mat4(1.0f), offset) * origin,
                          renderer->size * shrink, faces);
        }
    }
    std::stable_sort(faces.begin(), faces.end(),
                     [](const ProjectedFace& a, const ProjectedFace& b) {
                         if (a.Layer != b.Layer) {
                             return a.Layer < b.Layer;
                         }
                         return a.Depth > b.Depth;
                     });
    return faces;
}

} // namespace Engine::Desktop
