#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ar/IARFramework.h"

#include <cstdint>
#include <vector>

namespace Engine {

// What an AR raycast may hit; a set of flags.
enum class TrackableType : std::uint32_t {
    None = 0,
    PlaneWithinPolygon = 1U << 0, // a detected plane, inside its outline
    All = PlaneWithinPolygon,
};

constexpr TrackableType operator|(TrackableType a, TrackableType b) {
    return static_cast<TrackableType>(static_cast<std::uint32_t>(a) |
                                      static_cast<std::uint32_t>(b));
}
constexpr bool HasTrackableType(TrackableType mask, TrackableType type) {
    return (static_cast<std::uint32_t>(mask) & static_cast<std::uint32_t>(type)) != 0;
}

// Raycasts from a screen point against what the AR session tracks. Main loop only.
class ARRaycastManager final : public Component {
public:
    // Replaces `hits` with the hits of the ray from the AR camera through the
    // screen point (pixels, origin bottom-left), nearest first, and returns
    // whether there is one. Without a session: no hits (a warning, once).
    bool Raycast(const Vector2& screenPoint, std::vector<ARRaycastHit>& hits,
                 TrackableType trackableTypes = TrackableType::PlaneWithinPolygon);

private:
    bool hasWarnedOfNoSession{false};
};

} // namespace Engine
