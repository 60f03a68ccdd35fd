#pragma once

#include <string_view>

namespace Engine {

// The running program as the game sees it.
//
// Quitting: Quit() asks the current scene to stop; the frame in which it is
// called still runs to its end. Then every component of an active object that
// has awoken gets OnApplicationQuit, then every enabled one OnDisable, and
// the runner stops; OnDestroy follows when the scene is freed.
class Application {
public:
    // The build's version text ("0.1.0"), two to four numeric parts.
    static std::string_view version();
    static void Quit();
    // True while the current scene has finished building and not quit.
    static bool isPlaying();
};

} // namespace Engine
