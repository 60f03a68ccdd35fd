/*
 * Passes text between SDL's clipboard and std::string, copying it before SDL's buffer is freed.
 */
#include "engine/desktop/SdlClipboard.h"

#include "engine/Debug.h"

#include <SDL.h>

#include <string>

namespace Engine::Desktop {

std::string SdlClipboard::GetText() {
    char* text = SDL_GetClipboardText();
    if (text == nullptr) {
        return {};
    }
    std::string result(text);
    SDL_free(text);
    return result;
}

void SdlClipboard::SetText(std::string_view text) {
    // A string_view need not end in a null byte, so SDL gets a terminated copy.
    if (SDL_SetClipboardText(std::string(text).c_str()) != 0) {
        Debug::LogWarning(std::string("Could not set the clipboard: ") + SDL_GetError());
    }
}

} // namespace Engine::Desktop
