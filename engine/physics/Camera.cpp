/*
 * Projects between screen and world for a camera component and finds the scene's main camera. Both
 * projection methods build a fresh PerspectiveCamera through Model(), so a moved object or resized
 * screen shows up at the next call. OnEnable and OnDisable maintain a process-wide list of
 * cameras, which main() reads first, walking the scene's objects only when that list cannot settle
 * the answer.
 */
#include "engine/physics/Camera.h"

#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Transform.h"

#include <vector>

namespace Engine {

Ray Camera::ScreenPointToRay(const Vector2& screenPoint) const {
    return Model().ScreenPointToRay(screenPoint);
}

std::optional<Vector3> Camera::WorldToScreenPoint(const Vector3& worldPoint) const {
    return Model().WorldToScreenPoint(worldPoint);
}

PerspectiveCamera Camera::Model() const {
    PerspectiveCamera model;
    model.Position = transform().position();
    model.Rotation = transform().rotation();
    model.VerticalFieldOfView = verticalFieldOfView;
    model.ScreenWidth = static_cast<float>(Screen::width());
    model.ScreenHeight = static_cast<float>(Screen::height());
    return model;
}

namespace {

// Every camera between its OnEnable and its OnDisable, in every scene.
std::vector<Camera*>& EnabledCameras() {
    // Built on the first call, so it exists before any camera registers, whatever the order of
    // static initialisation.
    static std::vector<Camera*> cameras;
    return cameras;
}

} // namespace

void Camera::OnEnable() {
    EnabledCameras().push_back(this);
}

void Camera::OnDisable() {
    std::erase(EnabledCameras(), this);
}

Camera* Camera::main() {
    const Scene* scene = Scene::Current();
    if (scene == nullptr) {
        return nullptr;
    }
    // Only the hierarchy can tell which of several comes first; while the
    // scene builds, no camera has been enabled yet.
    if (!scene->IsBuilding()) {
        Camera* last = nullptr;
        Camera* tagged = nullptr;
        int count = 0;
        int taggedCount = 0;
        for (Camera* camera : EnabledCameras()) {
            // The list spans scenes, and a camera due for destruction can still be in it.
            if (&camera->scene() != scene || camera->IsDestroyPending()) {
                continue;
            }
            last = camera;
            ++count;
            if (camera->isMain) {
                tagged = camera;
                ++taggedCount;
            }
        }
        if (taggedCount == 1) {
            return tagged;
        }
        // With nothing tagged and one candidate, that camera is the answer; with none, last is
        // still nullptr. Two untagged or two tagged cameras fall through to the hierarchy search.
        if (taggedCount == 0 && count <= 1) {
            return last;
        }
    }
    Camera* first = nullptr;
    for (Camera* camera : scene->FindObjectsOfType<Camera>()) {
        if (!camera->isActiveAndEnabled() || camera->IsDestroyPending()) {
            continue;
        }
        if (camera->isMain) {
            return camera;
        }
        // Kept only as a fallback, since a tagged camera further on still wins.
        if (first == nullptr) {
            first = camera;
        }
    }
    return first;
}

} // namespace Engine
