#pragma once

// Between the game and the page's WebXR library (library_webxr.js), with
// plain arguments only. Poses are 7 floats: position x, y, z (metres) then
// orientation x, y, z, w, in WebXR's own right-handed frame of the
// local-floor reference space; the C++ side converts them (WebXRConversion).
// Every call, both ways, is on the page's main thread.

#ifdef __cplusplus
extern "C" {
#endif

// --- implemented by library_webxr.js (browser build only)
// Asks whether the browser offers immersive-ar; the answer comes back as a
// status (Checking, then NotSupported or Available).
void norvane_webxr_check_support(void);
// Shows (1) or hides (0) the page's "Enter AR" button, whose press (the
// user gesture WebXR needs) starts the session.
void norvane_webxr_offer_session(int isOffered);
// Ends a running session; the status becomes Ended.
void norvane_webxr_end_session(void);
// The function that runs one frame of the game while a session runs; the
// page's own main loop is paused meanwhile and resumed when the session ends.
void norvane_webxr_set_frame_callback(void (*runFrame)(void*), void* user);

// --- called by library_webxr.js (defined in engine/ar/WebXRFeed.cpp)
// WebXRStatus values: 0 unknown, 1 checking, 2 not supported, 3 available,
// 4 starting, 5 running, 6 ended, 7 failed to start.
void norvane_webxr_status(int status);
// One animation frame of the session: the viewer pose (none while tracking
// is lost), whether its position is only estimated, the view's projection
// (16 floats, column-major) and viewport size in pixels; then its hits and
// planes; then the end, which makes it the latest frame.
void norvane_webxr_frame_begin(int hasPose, int isEmulated, const float* pose,
                               const float* projection, int width, int height);
void norvane_webxr_hit(const float* pose);
// A detected plane: its id (never reused in a session), whether it is
// horizontal, its pose (the plane's normal is its +y) and its outline as
// pointCount (x, z) pairs in the plane's own space.
void norvane_webxr_plane(unsigned id, int isHorizontal, const float* pose, const float* outline,
                         int pointCount);
void norvane_webxr_frame_end(void);
// A buffer of at least `floats` floats (0 … 1<<20) in which the page writes
// the poses and outlines it passes; valid until the next call.
float* norvane_webxr_scratch(int floats);
// The framebuffer (an id of Emscripten's GL object table) and viewport that
// the frame draws into while the session runs; 0 and the canvas otherwise.
void norvane_webxr_target(unsigned framebuffer, int x, int y, int width, int height);

#ifdef __cplusplus
}
#endif
