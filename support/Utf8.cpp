/*
 * Converts between UTF-8 and UTF-16 around one strict decoder. The functions that walk UTF-8
 * decode the front of the remaining bytes and advance by the returned Length; as that is at least
 * 1 for non-empty input, their loops end, and they agree on where an ill-formed subpart stops.
 * Encoding runs through the two append functions, whose only state is the output string.
 */
#include "support/Utf8.h"

namespace Support::Utf8 {

namespace {

constexpr char32_t REPLACEMENT_CODE_POINT = 0xFFFD;

bool IsSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

DecodedCharacter DecodeFirst(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    // Well-formed sequences (Unicode table 3-7): the lead byte fixes the length
    // and the allowed range of the second byte; later bytes are 80..BF.
    std::size_t trailCount{0};
    unsigned char secondLow{0x80};
    unsigned char secondHigh{0xBF};
    char32_t codePoint{0};
    // C0 and C1 could begin only overlong forms, and F5..FF only values above U+10FFFF, so they
    // join the stray trail bytes 80..BF in the last branch as one-byte errors.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailCount = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailCount = 2;
        codePoint = lead & 0x0F;
        // After E0, a second byte below A0 would encode a value that fits in two bytes; after ED,
        // one above 9F would encode a surrogate (ED A0 80 is U+D800).
        if (lead == 0xE0) {
            secondLow = 0xA0;
        } else if (lead == 0xED) {
            secondHigh = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailCount = 3;
        codePoint = lead & 0x07;
        // F0 with a second byte below 90 would stay under U+10000; F4 with one above 8F would pass
        // U+10FFFF.
        if (lead == 0xF0) {
            secondLow = 0x90;
        } else if (lead == 0xF4) {
            secondHigh = 0x8F;
        }
    } else {
        return {REPLACEMENT_CODE_POINT, 1, false};
    }
    for (std::size_t i = 1; i <= trailCount; ++i) {
        const unsigned char low = i == 1 ? secondLow : 0x80;
        const unsigned char high = i == 1 ? secondHigh : 0xBF;
        // Here i equals the number of bytes accepted so far: E2 82 at the end of the input gives
        // Length 2, hence one replacement for both bytes.
        if (i >= bytes.size()) {
            return {REPLACEMENT_CODE_POINT, i, false};
        }
        const auto trail = static_cast<unsigned char>(bytes[i]);
        if (trail < low || trail > high) {
            // The bytes so far are the maximal subpart; `trail` starts anew.
            return {REPLACEMENT_CODE_POINT, i, false};
        }
        // Six more bits per trail byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (trail & 0x3F);
    }
    return {codePoint, trailCount + 1, true};
}

void AppendCodePoint(std::string& out, char32_t codePoint) {
    if (IsSurrogate(codePoint) || codePoint > 0x10FFFF) {
        codePoint = REPLACEMENT_CODE_POINT;
    }
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t codePoint) {
    // Less 0x10000, the value has 20 bits, ten for either unit: U+1F600 leaves 0xF600, which gives
    // D83D DE00.
    if (codePoint >= 0x10000) {
        out.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(codePoint));
    }
}

std::string Sanitize(std::string_view bytes) {
    if (IsValid(bytes)) {
        return std::string{bytes};
    }
    std::string out;
    // A three-byte replacement may stand for a single bad byte, so the output can outgrow the
    // input; the 8 spare bytes cover four such cases.
    out.reserve(bytes.size() + 8);
    while (!bytes.empty()) {
        const DecodedCharacter decoded = DecodeFirst(bytes);
        if (decoded.IsValid) {
            out.append(bytes.substr(0, decoded.Length));
        } else {
            out.append(REPLACEMENT_CHARACTER);
        }
        bytes.remove_prefix(decoded.Length);
    }
    return out;
}

bool IsValid(std::string_view bytes) {
    while (!bytes.empty()) {
        const DecodedCharacter decoded = DecodeFirst(bytes);
        if (!decoded.IsValid) {
            return false;
        }
        bytes.remove_prefix(decoded.Length);
    }
    return true;
}

std::string FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t low = text[i + 1];
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else {
            AppendCodePoint(out, unit); // an unpaired surrogate becomes U+FFFD
        }
    }
    return out;
}

std::u16string ToUtf16(std::string_view bytes) {
    std::u16string out;
    // Enough without regrowth, since a sequence yields no more units than it has bytes (four bytes
    // give two units).
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const DecodedCharacter decoded = DecodeFirst(bytes);
        // IsValid needs no look here, because a failed decode already carries U+FFFD as its code
        // point.
        AppendUtf16(out, decoded.CodePoint);
        bytes.remove_prefix(decoded.Length);
    }
    return out;
}

std::size_t CountCharacters(std::string_view bytes) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < bytes.size(); ++count) {
        offset += DecodeFirst(bytes.substr(offset)).Length;
    }
    return count;
}

// The offset moves by whole decoded lengths, so a cut there does not split a character: for "éa"
// and one character the result is 2.
std::size_t PrefixBytes(std::string_view bytes, std::size_t characters) {
    std::size_t offset = 0;
    for (std::size_t count = 0; count < characters && offset < bytes.size(); ++count) {
        offset += DecodeFirst(bytes.substr(offset)).Length;
    }
    return offset;
}

} // namespace Support::Utf8
