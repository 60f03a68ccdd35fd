#pragma once

#include "engine/ar/WebXRARFramework.h"

#include <memory>

namespace Engine {

// The page's WebXR library (library_webxr.js) as WebXRARFramework asks it.
// Browser build only. Main thread.
class WebXRPage final : public IWebXRPage {
public:
    void CheckSupport() override;
    void OfferSession(bool isOffered) override;
    void EndSession() override;

    // The AR framework of a browser with immersive-ar.
    static std::unique_ptr<IARFramework> CreateFramework();
    // Runs `runFrame(user)` for each of the session's animation frames,
    // with the session's framebuffer bound (WebXRFeed::TargetFramebuffer).
    static void SetFrameCallback(void (*runFrame)(void*), void* user);
};

} // namespace Engine
