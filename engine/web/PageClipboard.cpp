/*
 * Copies text to memory first, then to the page as a null-terminated string.
 */
#include "engine/web/PageClipboard.h"

#include "engine/web/PageBridge.h"

#include <string>

namespace Engine::Web {

void PageClipboard::SetText(std::string_view text) {
    MemoryClipboard::SetText(text);
    norvane_page_copy_text(std::string(text).c_str());
}

} // namespace Engine::Web
