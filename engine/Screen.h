#pragma once

namespace Engine {

// The size of the game's screen in pixels. Headless runs use a portrait
// phone's 1080 x 1920 unless told otherwise; the desktop backend sets the
// window's size. Main loop only.
class Screen {
public:
    static constexpr int DEFAULT_WIDTH = 1080;
    static constexpr int DEFAULT_HEIGHT = 1920;

    static int width();
    static int height();
    // Sizes below 1 pixel are ignored.
    static void SetSize(int width, int height);
};

} // namespace Engine
