/*
 * Turns a screen point into a ray from the camera and takes the ground point from what the physics
 * raycast hits within MAX_DISTANCE.
 */
#include "ar/WindowsAreaRaycaster.h"

#include "engine/physics/Physics.h"

bool WindowsAreaRaycaster::Raycast(Engine::Vector2 screenPosition,
                                   Engine::Vector3& groundPosition) {
    // Set up front so that both failure returns below leave the zero point.
    groundPosition = Engine::Vector3{0.0f, 0.0f, 0.0f};
    const Engine::Camera* source = camera.Get();
    if (source == nullptr) {
        return false;
    }
    const Engine::Ray ray = source->ScreenPointToRay(screenPosition);
    const std::optional<Engine::RaycastHit> hit =
        Engine::Physics::Raycast(scene(), ray, MAX_DISTANCE);
    if (!hit || hit->gameObject() == nullptr) {
        return false;
    }
    groundPosition = hit->Point;
    return true;
}
