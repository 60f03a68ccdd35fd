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
