#pragma once

#include "engine/ar/IARFramework.h"

#include <vector>

namespace Engine {

// The hits of `ray` against `planes`, inside their outlines only (even-odd
// rule; a point exactly on an edge may fall either way), nearest first; of
// equally near planes the earlier in `planes` comes first. A plane with
// fewer than 3 outline corners is never hit.
std::vector<ARRaycastHit> RaycastPlanes(const Ray& ray, const std::vector<ARPlane>& planes);

} // namespace Engine
