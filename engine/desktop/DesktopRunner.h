#pragma once

// The desktop build's runner: a window, the real clock and the scene.
//  - an SDL2 window in portrait phone proportions, resizable; the Screen
//    size follows it and the UI scales from the 1080 x 1920 reference
//  - keyboard to the engine's keys and the "Horizontal"/"Vertical" axes
//    (arrows, WASD), the mouse to the pointer, taps and typing to the UI
//    widgets (a focused input field keeps the keys from the game)
//  - the 3-D view from the main camera (WorldView, OpenGL 3.3 core; not
//    drawn while an opaque screen covers it) and the UI model over it, drawn
//    with Dear ImGui; the system clipboard; SDL audio (M mutes)
//  - F1 toggles the debug console's window, which lists and runs its actions
//  - frames paced to the display (vsync, and the display's rate or 60 Hz as
//    a cap where vsync does not wait) unless told otherwise; a frame that
//    would show nothing new is not drawn, and a static screen waits for
//    input between frames (FramePacer)
// This header needs neither SDL nor ImGui. One runner per process at a time;
// main loop only.

#include "engine/FrameLoop.h"
#include "engine/Key.h"
#include "engine/Scene.h"
#include "engine/desktop/FontSet.h"
#include "engine/desktop/FrameImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Desktop {

struct DesktopSettings {
    std::string Title{"Norvane"};
    int WindowWidth{540};         // pixels; half the reference width
    int WindowHeight{960};        // pixels
    bool IsFrameRateCapped{true}; // false: no vsync, no cap, no waiting for input
    bool HasAudio{true};
    // A page's animation frames call RunFrame, paced by the browser: the
    // runner then neither waits nor sleeps between frames.
    bool IsPacedByHost{false};
    // Where the window's own text input is not the typing (a phone's
    // on-screen keyboard in a page): called with true when an input field
    // takes the focus and false when none has it; the text then comes
    // through TypeText and TypeKey. Unset: SDL's text input.
    std::function<void(bool isTyping)> ShowKeyboard;
    // Where a frame draws in place of the window: a page's AR session's
    // layer (its framebuffer as a GL object id, 0 for the canvas's own, and
    // its size in pixels), which shows the camera image wherever the world
    // leaves it transparent and wants every frame drawn. Asked at each
    // frame's drawing; unset, or none: the window.
    struct DrawTarget {
        unsigned Framebuffer{0};
        int Width{0}; // pixels
        int Height{0};
    };
    std::function<std::optional<DrawTarget>()> ExternalTarget;
    // Where the large fallback fonts are fetched when a text needs them (a
    // page): the path the file is to be at; FontFileArrived once it is.
    std::function<void(const std::string& path)> FontWanted;
    // Called when the 3-D view comes out from behind the screens (true) or
    // goes behind an opaque one (false): a page shows its touch player's
    // controls only over the view.
    std::function<void(bool isWorldShown)> WorldShown;
    std::string FontDirectory; // empty: the system's DejaVu fonts
};

class DesktopRunner {
public:
    using SceneBuilder = std::function<void(Scene&)>;
    using Hook = std::function<void(Scene&)>;

    // Why no window can be opened in this environment (no display, or SDL
    // told to use its dummy or offscreen video driver); none when one may.
    static std::optional<std::string> WhyNoWindow();

    // Opens the window, then builds the scene and finishes building it.
    // None, with the reason in error, when the window or its OpenGL context
    // cannot be made; the builder's exceptions leave the call.
    static std::unique_ptr<DesktopRunner> Create(const SceneBuilder& builder,
                                                 DesktopSettings settings, std::string& error);
    ~DesktopRunner();
    DesktopRunner(const DesktopRunner&) = delete;
    DesktopRunner& operator=(const DesktopRunner&) = delete;

    Scene& scene() const;
    FrameLoop& frameLoop() const;
    std::int64_t framesRun() const;
    // Frames that put a new picture on the screen (the others showed nothing new).
    std::int64_t framesDrawn() const;
    bool isStopped() const;

    Hook onFrame; // after every frame (the automation's turn)

    // One frame (events, game, drawing); false once the scene has quit.
    bool RunFrame();
    // Until the window is closed or the game quits; returns the frames run.
    std::int64_t Run();
    // Up to count frames, stopping early at quit.
    std::int64_t RunFrames(std::int64_t count);
    // Runs one frame and returns what it drew.
    FrameImage CaptureFrame();
    // Keeps what the next frame draws, for TakeCapture; for callers inside
    // a frame's hook, which cannot run a frame themselves.
    void RequestCapture();
    // The kept picture (empty when none was drawn since the request).
    FrameImage TakeCapture();

    // Asks the window manager for a new inner size in pixels; the game sees
    // it from the next frame on. False with the reason when SDL refused.
    bool ResizeWindow(int width, int height, std::string& error);
    // Typing from outside the window's events (see ShowKeyboard): text into
    // the focused field, or one press of an editing key.
    void TypeText(std::string_view text);
    void TypeKey(Key key);

    void SetMuted(bool isMuted);
    // The UI's fonts as the last frame drew with them.
    const FontSet& fonts() const;
    // A font file that DesktopSettings::FontWanted asked for has come.
    void FontFileArrived();

private:
    struct Impl;
    explicit DesktopRunner(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

} // namespace Engine::Desktop
