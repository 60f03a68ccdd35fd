#pragma once

// The 3-D view without a GPU pipeline: every visible ShapeRenderer is cut
// into flat faces, the faces are clipped at the camera's near plane,
// projected with the camera's own WorldToScreenPoint, lit by one fixed light
// and sorted for the painter (layers ascending, far to near within a
// layer). Closed shapes drop the faces that look away from the camera.
// That is enough depth ordering for a floor and a few objects on it. The
// result is plain data, so it is tested headless; the drawer only fills it.

#include "engine/Color.h"
#include "engine/Math.h"
#include "engine/Scene.h"
#include "engine/physics/Camera.h"

#include <vector>

namespace Engine::Desktop {

struct ProjectedFace {
    std::vector<Vector2> Points; // screen pixels, origin bottom-left, y up; convex
    Color FillColor;             // lit
    float Depth{0.0f};           // mean depth along the camera's forward, metres
    int Layer{0};
};

class WorldView {
public:
    // The faces of the scene's visible shapes, in drawing order.
    static std::vector<ProjectedFace> Project(const Scene& scene, const Camera& camera);
};

} // namespace Engine::Desktop
