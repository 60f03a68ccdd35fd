#pragma once

#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/physics/Ray.h"

#include <limits>
#include <optional>

namespace Engine {

class Collider;
class GameObject;
class Scene;

struct RaycastHit {
    Vector3 Point{0.0f, 0.0f, 0.0f};
    Vector3 Normal{0.0f, 1.0f, 0.0f}; // unit, facing the ray's origin
    float Distance{0.0f};             // metres from the ray's origin
    ObjectRef<Engine::Collider> Collider;

    // The collider's object, or nullptr once it has been destroyed.
    GameObject* gameObject() const;
};

// Raycasts against the colliders of a scene (the current one unless given).
// Main loop only.
class Physics {
public:
    // The nearest hit within maxDistance metres (a hit at exactly maxDistance
    // counts); of equally near colliders the one enabled first wins. A ray
    // that starts inside a box does not hit that box.
    static std::optional<RaycastHit>
    Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity());
    static std::optional<RaycastHit>
    Raycast(const Scene& scene, const Ray& ray,
            float maxDistance = std::numeric_limits<float>::infinity());

    // The colliders of a scene that take part in raycasts.
    static std::size_t ColliderCount(const Scene& scene);

private:
    friend class Collider;

    static void Register(Collider& collider);
    static void Unregister(Collider& collider);
};

} // namespace Engine
