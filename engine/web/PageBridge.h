#pragma once

// The one narrow seam between the C++ engine and the page: plain C functions
// with plain arguments. The norvane_page_* functions are written in the
// JavaScript libraries beside this file (one per concern, passed to the
// linker); the norvane_on_* functions are C++ that the page calls back.

#include <cstdint>
#include <functional>
#include <string>

extern "C" {

// ---- the page (library_norvane_page.js) ----
// Writes a NUL-terminated text of at most `capacity` bytes; returns its
// length, or -1 when it does not fit.
// The WebSocket address of the bridge: the page's own host and port, over
// wss when the page came over https.
int norvane_page_socket_url(char* buffer, int capacity);
// The page's address without its query and fragment: what a join link
// starts with.
int norvane_page_join_link_base(char* buffer, int capacity);
// The value of `name` in the page's fragment (#join=KEY), decoded.
int norvane_page_fragment_value(const char* name, char* buffer, int capacity);
// The value of `name` in the page's query (?scene=planner), decoded.
int norvane_page_query_value(const char* name, char* buffer, int capacity);
// Whether the page's query asks for `name` (?automation=1).
int norvane_page_has_query_flag(const char* name);

// The time one frame took on the main thread, in milliseconds, and whether
// it drew; the page keeps the sums for its measurements.
void norvane_page_frame_timed(double busyMilliseconds, int isDrawn);

// Sizes the canvas's drawing buffer again when the screen's pixel ratio has
// changed since the last frame (zoom, the page moved to another screen):
// SDL takes a new ratio only at a resize, and a ratio can change without one.
void norvane_page_follow_pixel_ratio();

// Fetches the large fallback font that is to be at `path` (the CJK or emoji
// face, next to the page but not in its start download) into the page's
// file system, then calls norvane_on_font_arrived. A failed fetch leaves
// the text as it is drawn; nothing is fetched twice.
void norvane_page_fetch_font(const char* path);

// ---- the line (library_norvane_network.js) ----
// Calls norvane_on_network_back whenever the device comes back online or
// the page becomes visible again.
void norvane_page_watch_network(void);

// ---- the phone's keyboard (library_norvane_keyboard.js) ----
// Shows (focuses the page's hidden text input) or hides the on-screen
// keyboard. Typed text arrives through norvane_on_text_typed.
void norvane_page_show_keyboard(int isShown);

// ---- the clipboard (library_norvane_clipboard.js) ----
// Puts the text on the device's clipboard.
void norvane_page_copy_text(const char* text);

// ---- sound (library_norvane_audio.js) ----
// Before the audio output opens: its context resumes at the first touch.
void norvane_page_prepare_audio(void);

// ---- automation (library_norvane_automation.js) ----
// Offers window.norvaneAutomation(request) to the page's scripts; each
// request arrives through norvane_on_automation_request.
void norvane_page_offer_automation(void);
// Resolves the promise of request `id` with one reply line.
void norvane_page_automation_reply(std::uint32_t id, const char* line);

// ---- stored settings (library_norvane_settings.js) ----
// Writes the settings folder back to IndexedDB (it was read before main).
void norvane_page_store_settings(void);

// ---- AR (library_norvane_webxr.js) ----
// Poses are 7 floats: position x, y, z (metres) then orientation x, y, z, w,
// in WebXR's own right-handed frame of the local-floor reference space; the
// C++ side converts them (engine/ar/WebXRConversion.h).
// Whether the browser offered immersive-ar when the page started (asked
// before main): the game's AR camera then, else the touch player.
int norvane_page_webxr_is_supported(void);
// Shows the page's notice that this browser has no AR and how the touch
// player walks.
void norvane_page_webxr_show_no_ar(void);
// Shows (1) or hides (0) the touch player's controls over the 3-D view:
// arrows and a drag pad to walk, a height slider (library_norvane_touch_player.js).
void norvane_page_show_touch_player(int isShown);
// Asks whether the browser offers immersive-ar; the answer comes back as a
// status (Checking, then NotSupported or Available).
void norvane_page_webxr_check_support(void);
// Shows (1) or hides (0) the page's "Enter AR" button, whose press (the
// user gesture WebXR needs) starts the session.
void norvane_page_webxr_offer_session(int isOffered);
// Ends a running session; the status becomes Ended.
void norvane_page_webxr_end_session(void);
// The function that runs one frame of the game while a session runs; the
// page's own main loop is paused meanwhile and resumed when the session ends.
void norvane_page_webxr_set_frame_callback(void (*runFrame)(void*), void* user);

// Called by library_norvane_webxr.js (defined in engine/ar/WebXRFeed.cpp,
// which every build compiles, so that the tests feed the same entry points).
// WebXRStatus values: 0 unknown, 1 checking, 2 not supported, 3 available,
// 4 starting, 5 running, 6 ended, 7 failed to start.
void norvane_on_webxr_status(int status);
// One animation frame of the session: the viewer pose (none while tracking
// is lost), whether its position is only estimated, the view's projection
// (16 floats, column-major) and viewport size in pixels; then its hits and
// planes; then the end, which makes it the latest frame.
void norvane_on_webxr_frame_begin(int hasPose, int isEmulated, const float* pose,
                                  const float* projection, int width, int height);
void norvane_on_webxr_hit(const float* pose);
// A detected plane: its id (never reused in a session), whether it is
// horizontal, its pose (the plane's normal is its +y) and its outline as
// pointCount (x, z) pairs in the plane's own space.
void norvane_on_webxr_plane(unsigned id, int isHorizontal, const float* pose, const float* outline,
                            int pointCount);
void norvane_on_webxr_frame_end(void);
// A buffer of at least `floats` floats (0 … 1<<20) in which the page writes
// the poses and outlines it passes; valid until the next call.
float* norvane_on_webxr_scratch(int floats);
// The framebuffer (an id of Emscripten's GL object table) and viewport that
// the frame draws into while the session runs; 0 and the canvas otherwise.
void norvane_on_webxr_target(unsigned framebuffer, int x, int y, int width, int height);

// ---- called by the page ----
void norvane_on_network_back(void);
void norvane_on_text_typed(const char* text);
void norvane_on_key_typed(int keyCode);
void norvane_on_automation_request(std::uint32_t id, const char* line);
}

namespace Engine::Web {

// A text from one of the page's functions above (read into a buffer of the
// given capacity); empty when absent or too long.
std::string PageText(const std::function<int(char*, int)>& read);

} // namespace Engine::Web
