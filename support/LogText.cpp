/*
 * Both public functions run one shared loop over the bytes and differ only in the apostrophe flag
 * and the enclosing quotes. They reserve for unescaped text; an escape turns one byte into four
 * characters, so the string may still grow.
 */
#include "support/LogText.h"

namespace Support::LogText {

namespace {

void AppendEscape(std::string& out, unsigned char byte) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 0x0F];
}

void AppendEscaped(std::string& out, std::string_view text, bool isQuoting) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F are encoded as C2 followed by 80..9F, so both bytes must be examined:
        // C2 85 becomes \xC2\x85, while C2 A9 is kept.
        const bool isC1 = byte == 0xC2 && i + 1 < text.size() &&
                          static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                          static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (isC1) {
            AppendEscape(out, byte);
            AppendEscape(out, static_cast<unsigned char>(text[++i]));
        } else if (byte < 0x20 || byte == 0x7F || byte == '\\' || (isQuoting && byte == '\'')) {
            AppendEscape(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
}

} // namespace

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text, false);
    return out;
}

std::string Quoted(std::string_view text) {
    std::string out{"'"};
    out.reserve(text.size() + 2);
    AppendEscaped(out, text, true);
    out += '\'';
    return out;
}

} // namespace Support::LogText
