/*
 * Converts poses, plane outlines and projection matrices between WebXR's frame and the game's by
 * mirroring z, and returns nothing for input it cannot use.
 */
#include "engine/ar/WebXRConversion.h"

#include <algorithm>
#include <cmath>

namespace Engine::WebXR {

namespace {

// Below this length a quaternion's direction is too uncertain to normalise.
constexpr float MIN_ROTATION_LENGTH = 1e-3f;

bool AllFinite(const float* values, std::size_t count) {
    return std::all_of(values, values + count, [](float value) { return std::isfinite(value); });
}

} // namespace

Vector3 PointFromWebXR(const Vector3& point) {
    return Vector3{point.x, point.y, -point.z};
}

std::optional<Pose> PoseFromWebXR(const PoseArray& pose) {
    if (!AllFinite(pose.data(), pose.size())) {
        return std::nullopt;
    }
    // glm::quat takes (w, x, y, z).
    const Quaternion rotation{pose[6], -pose[3], -pose[4], pose[5]};
    // Finite components can still overflow to an infinite length, so the length is tested as well.
    const float length = glm::length(rotation);
    if (!std::isfinite(length) || length < MIN_ROTATION_LENGTH) {
        return std::nullopt;
    }
    return Pose{PointFromWebXR(Vector3{pose[0], pose[1], pose[2]}), rotation / length};
}

// Mirroring z is its own inverse, so the same signs flip as in PoseFromWebXR. The rotation is
// passed on as it is, without normalising.
PoseArray PoseToWebXR(const Pose& pose) {
    const Quaternion& q = pose.Rotation;
    return {pose.Position.x, pose.Position.y, -pose.Position.z, -q.x, -q.y, q.z, q.w};
}

// One bad point refuses the whole outline. The points keep their order, so the mirroring reverses
// the winding.
std::optional<std::vector<Vector2>> OutlineFromWebXR(const std::vector<Vector2>& polygon) {
    std::vector<Vector2> outline;
    outline.reserve(polygon.size());
    for (const Vector2& point : polygon) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            return std::nullopt;
        }
        outline.emplace_back(point.x, -point.y);
    }
    return outline;
}

std::optional<float> VerticalFieldOfView(const std::array<float, 16>& projection) {
    if (!AllFinite(projection.data(), projection.size())) {
        return std::nullopt;
    }
    // Column-major: element [5] is the y scale, 1 / tan(fov / 2); [11] is -1
    // for a perspective projection, 0 for an orthographic one.
    const float yScale = projection[5];
    if (yScale <= 0.0f || std::abs(projection[11] + 1.0f) > 1e-3f) {
        return std::nullopt;
    }
    // A y scale of 1 gives 2 * atan(1), about 1.571 radians or 90 degrees; a larger scale gives a
    // narrower view.
    const float fov = 2.0f * std::atan(1.0f / yScale);
    if (!std::isfinite(fov) || fov <= 0.0f || fov >= 3.14159f) {
        return std::nullopt;
    }
    return fov;
}

} // namespace Engine::WebXR
