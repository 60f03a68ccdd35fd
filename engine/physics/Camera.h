#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/PerspectiveCamera.h"
#include "engine/physics/Ray.h"

#include <glm/trigonometric.hpp>

#include <optional>

namespace Engine {

// A perspective camera at its object's world pose, looking along the
// object's +z with its +y up on screen, over the whole Screen. Screen points
// are pixels from the bottom-left corner, y upwards. Main loop only.
class Camera final : public Component {
public:
    float verticalFieldOfView{glm::radians(60.0f)}; // radians, 0 … π (exclusive)
    float nearClipPlane{0.1f};                      // metres, drawing only
    float farClipPlane{1000.0f};                    // metres, drawing only
    bool isMain{false};                             // tagged as the main camera

    // The ray from the camera's position through the screen point; the
    // screen's centre gives the camera's forward direction.
    Ray ScreenPointToRay(const Vector2& screenPoint) const;
    // x and y in pixels, z the depth along the forward direction in metres
    // (negative behind the camera); none for a point at depth 0.
    std::optional<Vector3> WorldToScreenPoint(const Vector3& worldPoint) const;
    // The camera as it stands in this frame, for drawing and raycasts.
    PerspectiveCamera Model() const;

    // The first camera tagged main that is enabled and active in the current
    // scene, else the first such camera at all (hierarchy order); nullptr
    // when there is none. Asked every frame: with one camera, or one tagged
    // main, it costs no search of the scene.
    static Camera* main();

private:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine
