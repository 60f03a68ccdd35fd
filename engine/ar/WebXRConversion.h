#pragma once

// WebXR's frame to the game's, in one place. WebXR is right-handed with y up
// and a viewer with no turn looking along -z; the game's world is
// left-handed with y up and +z forward (+x right in both). Mirroring z maps
// one onto the other: a point (x, y, z) is (x, y, -z) in the game, a
// rotation (x, y, z, w) is (-x, -y, z, w), and a WebXR viewer's -z forward
// becomes the game camera's +z. Everything WebXR hands over (poses,
// projection matrices, plane outlines) is untrusted page data: values that
// are not finite are refused, never passed on.

#include "engine/Math.h"
#include "engine/Pose.h"

#include <array>
#include <optional>
#include <vector>

namespace Engine::WebXR {

// A pose as the page reports it: position x, y, z (metres) then
// orientation x, y, z, w.
using PoseArray = std::array<float, 7>;

// None for a value that is not finite or a rotation of length near 0; the
// rotation is normalised.
std::optional<Pose> PoseFromWebXR(const PoseArray& pose);
PoseArray PoseToWebXR(const Pose& pose);
Vector3 PointFromWebXR(const Vector3& point);

// A plane's outline (x, z in the plane's own space, as XRPlane.polygon
// gives them) in the game's plane space of the converted plane pose; none
// when a value is not finite.
std::optional<std::vector<Vector2>> OutlineFromWebXR(const std::vector<Vector2>& polygon);

// The vertical field of view (radians) of a view's projection matrix
// (column-major, as XRView.projectionMatrix); none for a matrix that is not
// a perspective projection with a field of view in (0, π).
std::optional<float> VerticalFieldOfView(const std::array<float, 16>& projection);

} // namespace Engine::WebXR
