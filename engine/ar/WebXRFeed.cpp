/*
 * Receives the page's WebXR callbacks and keeps the last status, the last complete frame and the
 * draw target for the game to read. A frame arrives as a begin call, then hits and planes in any
 * order, then an end call that publishes it. Until that end call readers go on seeing the previous
 * frame, so they never get a half-filled one.
 */
#include "engine/ar/WebXRFeed.h"

#include "engine/web/PageBridge.h"

#include <algorithm>
#include <vector>

namespace Engine {

namespace {

struct FeedState {
    WebXRStatus status{WebXRStatus::Unknown};
    WebXRFrameReport latest;
    WebXRFrameReport building;
    bool isBuilding{false};
    std::uint64_t frameCount{0};
    unsigned framebuffer{0};
    std::array<int, 4> viewport{0, 0, 0, 0};
};

// Built on first use, so a callback or reader finds it ready whatever the order of static
// initialisation.
FeedState& Feed() {
    static FeedState state;
    return state;
}

// Reads seven floats; callers check for null first.
WebXR::PoseArray ReadPose(const float* pose) {
    WebXR::PoseArray values{};
    std::copy(pose, pose + values.size(), values.begin());
    return values;
}

} // namespace

WebXRStatus WebXRFeed::Status() {
    return Feed().status;
}

// The reference is to storage that the next frame end or Reset overwrites, so copy whatever must
// last longer.
const WebXRFrameReport& WebXRFeed::LatestFrame() {
    return Feed().latest;
}

unsigned WebXRFeed::TargetFramebuffer() {
    return Feed().framebuffer;
}

std::array<int, 4> WebXRFeed::TargetViewport() {
    return Feed().viewport;
}

void WebXRFeed::Reset() {
    Feed() = FeedState{};
}

} // namespace Engine

using Engine::Feed;

extern "C" {

void norvane_on_webxr_status(int status) {
    // The range test comes before the cast, so only declared statuses are stored; any other number
    // leaves the status as it was.
    if (status < static_cast<int>(Engine::WebXRStatus::Unknown) ||
        status > static_cast<int>(Engine::WebXRStatus::Failed)) {
        return;
    }
    Feed().status = static_cast<Engine::WebXRStatus>(status);
}

void norvane_on_webxr_frame_begin(int hasPose, int isEmulated, const float* pose,
                                  const float* projection, int width, int height) {
    Engine::WebXRFrameReport& frame = Feed().building;
    // Starting afresh drops the hits and planes of a frame that was begun but never ended, as well
    // as old contents left by the swap.
    frame = Engine::WebXRFrameReport{};
    frame.HasViewerPose = hasPose != 0 && pose != nullptr;
    frame.IsPoseEmulated = isEmulated != 0;
    if (frame.HasViewerPose) {
        frame.ViewerPose = Engine::ReadPose(pose);
    }
    if (projection != nullptr) {
        std::copy(projection, projection + frame.Projection.size(), frame.Projection.begin());
    }
    frame.ViewWidth = std::max(width, 0);
    frame.ViewHeight = std::max(height, 0);
    Feed().isBuilding = true;
}

void norvane_on_webxr_hit(const float* pose) {
    Engine::WebXRFrameReport& frame = Feed().building;
    if (!Feed().isBuilding || pose == nullptr || frame.Hits.size() >= Engine::WebXRFeed::MAX_HITS) {
        return;
    }
    frame.Hits.push_back(Engine::ReadPose(pose));
}

void norvane_on_webxr_plane(unsigned id, int isHorizontal, const float* pose, const float* outline,
                            int pointCount) {
    Engine::WebXRFrameReport& frame = Feed().building;
    // A plane that fails a test is dropped whole, not shortened. An empty outline is accepted,
    // even with a null pointer.
    if (!Feed().isBuilding || pose == nullptr || id == 0 ||
        frame.Planes.size() >= Engine::WebXRFeed::MAX_PLANES || pointCount < 0 ||
        static_cast<std::size_t>(pointCount) > Engine::WebXRFeed::MAX_OUTLINE_POINTS ||
        (pointCount > 0 && outline == nullptr)) {
        return;
    }
    Engine::WebXRPlaneReport plane{id, isHorizontal != 0, Engine::ReadPose(pose), {}};
    plane.Outline.reserve(static_cast<std::size_t>(pointCount));
    for (int i = 0; i < pointCount; ++i) {
        // The outline is a flat list of pairs: point 2 is read from elements 4 and 5.
        plane.Outline.emplace_back(outline[2 * i], outline[2 * i + 1]);
    }
    frame.Planes.push_back(std::move(plane));
}

void norvane_on_webxr_frame_end(void) {
    if (!Feed().isBuilding) {
        return;
    }
    Feed().isBuilding = false;
    // Counting before storing makes the first frame number 1, leaving 0 to mean none.
    Feed().building.Number = ++Feed().frameCount;
    std::swap(Feed().latest, Feed().building);
}

// The buffer is shared by all calls and only grows. A larger request may move it, which makes
// earlier pointers invalid, and a request of zero or less still gets room for one float.
float* norvane_on_webxr_scratch(int floats) {
    constexpr int MAX_SCRATCH_FLOATS = 1 << 20;
    static std::vector<float> scratch;
    const int wanted = std::clamp(floats, 1, MAX_SCRATCH_FLOATS);
    if (scratch.size() < static_cast<std::size_t>(wanted)) {
        scratch.resize(static_cast<std::size_t>(wanted));
    }
    return scratch.data();
}

void norvane_on_webxr_target(unsigned framebuffer, int x, int y, int width, int height) {
    Feed().framebuffer = framebuffer;
    Feed().viewport = {x, y, std::max(width, 0), std::max(height, 0)};
}

} // extern "C"
