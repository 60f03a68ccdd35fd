/*
 * Keeps one PhysicsWorld per scene in a static registry and answers raycasts against it. Register
 * stores the new shape's id in the collider, and Unregister uses that id to remove it again. A
 * raycast refreshes the scene's shapes from their colliders, asks the world for the nearest hit
 * and maps its id back to the component. For that, world and byId must hold the same ids, so both
 * are changed together.
 */
#include "engine/physics/Physics.h"

#include "engine/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

#include <map>
#include <unordered_map>

namespace Engine {

namespace {

// The colliders of one scene. An entry lives while the scene has a collider
// taking part: every collider leaves in its OnDisable, which the scene
// delivers before it is freed, so no entry outlives its scene.
struct SceneColliders {
    PhysicsWorld world;
    std::map<std::uint64_t, Collider*> byId; // ids grow, so this is the order of enabling
};

std::unordered_map<const Scene*, SceneColliders>& Registry() {
    static std::unordered_map<const Scene*, SceneColliders> registry;
    return registry;
}

} // namespace

GameObject* RaycastHit::gameObject() const {
    // Inside RaycastHit the member Collider hides the class of that name, hence the qualified
    // type.
    Engine::Collider* hitCollider = Collider.Get();
    return hitCollider != nullptr ? &hitCollider->gameObject() : nullptr;
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance) {
    const Scene* scene = Scene::Current();
    if (scene == nullptr) {
        return std::nullopt;
    }
    return Raycast(*scene, ray, maxDistance);
}

std::optional<RaycastHit> Physics::Raycast(const Scene& scene, const Ray& ray, float maxDistance) {
    const auto found = Registry().find(&scene);
    if (found == Registry().end()) {
        return std::nullopt;
    }
    SceneColliders& colliders = found->second;
    // The world holds copies of the shapes, so without this pass an object moved since the last
    // raycast would be hit at its old pose.
    for (const auto& [id, collider] : colliders.byId) {
        collider->SyncShape(colliders.world, ColliderId{id});
    }
    const std::optional<ShapeHit> hit = colliders.world.Raycast(ray, maxDistance);
    if (!hit) {
        return std::nullopt;
    }
    return RaycastHit{hit->Point, hit->Normal, hit->Distance,
                      ObjectRef<Collider>(colliders.byId.at(hit->Collider.Value))};
}

std::size_t Physics::ColliderCount(const Scene& scene) {
    const auto found = Registry().find(&scene);
    return found == Registry().end() ? 0 : found->second.byId.size();
}

void Physics::Register(Collider& collider) {
    // Registering twice would add a second shape and lose the id of the first.
    if (collider.colliderId.IsValid()) {
        return;
    }
    // Creates the entry when this is the scene's first collider.
    SceneColliders& colliders = Registry()[&collider.scene()];
    collider.colliderId = collider.AddShape(colliders.world);
    colliders.byId.emplace(collider.colliderId.Value, &collider);
}

void Physics::Unregister(Collider& collider) {
    if (!collider.colliderId.IsValid()) {
        return;
    }
    const auto found = Registry().find(&collider.scene());
    if (found != Registry().end()) {
        found->second.world.Remove(collider.colliderId);
        found->second.byId.erase(collider.colliderId.Value);
        // Dropping the entry with its last collider also drops the world, so the scene's next
        // collider starts from id 1 again.
        if (found->second.byId.empty()) {
            Registry().erase(found);
        }
    }
    // Cleared last because the removals above read it; an invalid id also lets a later Register
    // add the collider again.
    collider.colliderId = ColliderId{};
}

} // namespace Engine
