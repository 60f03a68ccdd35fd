/*
 * Connects an automation server to a window's runner: the server takes over the runner's frame
 * hook, and the screenshot and resize callbacks forward to the runner. The callbacks hold
 * references to the runner and its scene, not copies.
 */
#include "engine/desktop/DesktopAutomation.h"

#include <system_error>

namespace Engine::Desktop {

void AttachAutomation(Automation::AutomationServer& server, DesktopRunner& runner,
                      const std::filesystem::path& screenshotDirectory) {
    Scene& scene = runner.scene();
    server.Attach(runner.onFrame, scene, [&scene] {
        scene.MakeCurrent();
        scene.Quit();
    });
    Automation::ScreenshotSource source;
    source.Directory = screenshotDirectory;
    // Also discards any picture kept earlier, so a later write cannot deliver an old frame.
    source.RequestCapture = [&runner] { runner.RequestCapture(); };
    source.WriteCapture = [&runner](const std::filesystem::path& file, int& width, int& height,
                                    std::string& error) {
        // Taking the picture empties the runner's copy, so even after a failed write a new capture
        // must be requested.
        const FrameImage image = runner.TakeCapture();
        if (image.IsEmpty()) {
            error = "no frame was drawn";
            return false;
        }
        std::error_code failure;
        std::filesystem::create_directories(file.parent_path(), failure);
        if (failure) {
            error = "cannot create " + file.parent_path().string() + ": " + failure.message();
            return false;
        }
        if (!image.Write(file)) {
            error = "cannot write the file";
            return false;
        }
        width = image.Width;
        height = image.Height;
        return true;
    };
    source.ResizeWindow = [&runner](int width, int height, std::string& error) {
        return runner.ResizeWindow(width, height, error);
    };
    server.SetScreenshotSource(std::move(source));
}

} // namespace Engine::Desktop
