/*
 * Decodes the text one character at a time and copies, blanks or replaces it, counting a malformed
 * subpart as one character.
 */
#include "support/ShownText.h"

#include "support/Utf8.h"

namespace Support {

std::string ShownText(std::string_view text, std::size_t maxCharacters) {
    std::string shown;
    std::size_t characters = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        // Tested only while bytes remain, so text of exactly maxCharacters gets no ellipsis: with
        // a limit of 3, "abc" stays and "abcd" becomes "abc…".
        if (characters == maxCharacters) {
            shown += "\u2026";
            break;
        }
        const Utf8::DecodedCharacter decoded = Utf8::DecodeFirst(text.substr(position));
        const char32_t c = decoded.CodePoint;
        if (!decoded.IsValid) {
            shown += Utf8::REPLACEMENT_CHARACTER;
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029) {
            shown += ' ';
        } else {
            shown.append(text.substr(position, decoded.Length));
        }
        position += decoded.Length;
        ++characters;
    }
    return shown;
}

} // namespace Support
