/*
 * Sets up the loop, with a VirtualTimeSource when the caller passes no time source, and runs the
 * backend's hooks so that whatever they throw is logged and the rest of the frame still runs.
 */
#include "engine/FrameLoop.h"

#include <exception>
#include <string>

namespace Engine {

FrameLoop::FrameLoop(Scene& scene, std::unique_ptr<TimeSource> timeSource)
    : sceneRef(scene)
    , source(timeSource != nullptr ? std::move(timeSource)
                                   : std::make_unique<VirtualTimeSource>()) {}

void FrameLoop::RunHook(const Hook& hook, const char* hookName) {
    if (!hook) {
        return;
    }
    try {
        hook(sceneRef);
    } catch (const std::exception& error) {
        Debug::LogError(std::string("Exception in the ") + hookName + ": " + error.what());
    } catch (...) {
        Debug::LogError(std::string("Unknown exception in the ") + hookName);
    }
}

} // namespace Engine
