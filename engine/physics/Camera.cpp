#include "engine/physics/Camera.h"

#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/Transform.h"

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

Camera* Camera::main() {
    const Scene* scene = Scene::Current();
    if (scene == nullptr) {
        return nullptr;
    }
    Camera* first = nullptr;
    for (Camera* camera : scene->FindObjectsOfType<Camera>()) {
        if (!camera->isActiveAndEnabled() || camera->IsDestroyPending()) {
            continue;
        }
        if (camera->isMain) {
            return camera;
        }
        if (first == nullptr) {
            first = camera;
        }
    }
    return first;
}

} // namespace Engine
