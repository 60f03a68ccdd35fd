/*
 * Finds where a ray meets detected planes in two steps: it hits each plane's infinite surface,
 * then tests that point against the outline in the plane's own x/z coordinates.
 */
#include "engine/ar/ARPlaneRaycast.h"

#include "engine/physics/Intersection.h"

#include <algorithm>
#include <optional>

namespace Engine {

namespace {

bool IsInsidePolygon(const std::vector<Vector2>& polygon, const Vector2& point) {
    if (polygon.size() < 3) {
        return false;
    }
    bool isInside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vector2& a = polygon[i];
        const Vector2& b = polygon[j];
        // The first test also rules out a zero divisor, since a horizontal edge never has its ends
        // on both sides. For the square (0,0), (2,0), (2,2), (0,2) and the point (1,1), the edge
        // at x = 2 flips the flag and the edge at x = 0 does not: inside.
        if ((a.y > point.y) != (b.y > point.y) &&
            point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) {
            isInside = !isInside;
        }
    }
    return isInside;
}

} // namespace

std::vector<ARRaycastHit> RaycastPlanes(const Ray& ray, const std::vector<ARPlane>& planes) {
    std::vector<ARRaycastHit> hits;
    for (const ARPlane& plane : planes) {
        const Pose& center = plane.CenterPose;
        const std::optional<RayIntersection> hit =
            IntersectRayPlane(ray, center.Position, center.Up());
        if (!hit) {
            continue;
        }
        const Vector3 local = center.InverseTransformPoint(hit->Point);
        if (!IsInsidePolygon(plane.Boundary, Vector2{local.x, local.z})) {
            continue;
        }
        hits.push_back(ARRaycastHit{Pose{hit->Point, center.Rotation}, hit->Distance, plane.Id});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const ARRaycastHit& a, const ARRaycastHit& b) {
        return a.Distance < b.Distance;
    });
    return hits;
}

} // namespace Engine
