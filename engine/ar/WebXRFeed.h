#pragma once

#include "engine/Math.h"
#include "engine/ar/WebXRConversion.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Engine {

// Where the page's WebXR session stands (norvane_on_webxr_status).
enum class WebXRStatus : std::int32_t {
    Unknown = 0,      // not yet asked
    Checking = 1,     // isSessionSupported is running
    NotSupported = 2, // no immersive-ar in this browser or on this device
    Available = 3,    // immersive-ar offered; no session yet
    Starting = 4,     // requestSession and its reference spaces are running
    Running = 5,      // frames come from the session
    Ended = 6,        // the session ended (the user left it, or the page)
    Failed = 7,       // requestSession was refused (e.g. camera permission)
};

struct WebXRPlaneReport {
    std::uint32_t Id{0};
    bool IsHorizontal{false};
    WebXR::PoseArray Pose{};
    std::vector<Vector2> Outline; // (x, z) in the plane's own space, WebXR's frame
};

// One animation frame of the session as the page reported it, still in
// WebXR's frame (WebXRARFramework converts it).
struct WebXRFrameReport {
    std::uint64_t Number{0}; // 1 for the first frame; 0: none yet
    bool HasViewerPose{false};
    bool IsPoseEmulated{false};
    WebXR::PoseArray ViewerPose{};
    std::array<float, 16> Projection{};
    int ViewWidth{0}; // pixels
    int ViewHeight{0};
    std::vector<WebXR::PoseArray> Hits; // of the screen-centre hit-test source, nearest first
    std::vector<WebXRPlaneReport> Planes;
};

// The latest reports of the page's WebXR library (engine/web/PageBridge.h),
// kept for WebXRARFramework to read once per game frame. At most
// MAX_HITS hits and MAX_PLANES planes of MAX_OUTLINE_POINTS points are kept
// per frame; more are dropped, since they come from the page. Main thread.
class WebXRFeed {
public:
    static constexpr std::size_t MAX_HITS = 32;
    static constexpr std::size_t MAX_PLANES = 256;
    static constexpr std::size_t MAX_OUTLINE_POINTS = 512;

    static WebXRStatus Status();
    static const WebXRFrameReport& LatestFrame();
    // The framebuffer id (0: the canvas's) and viewport of the frame being drawn.
    static unsigned TargetFramebuffer();
    static std::array<int, 4> TargetViewport();
    // Back to nothing reported (tests, and a page that starts over).
    static void Reset();
};

} // namespace Engine
