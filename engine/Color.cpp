/*
 * Turns a label's colour text into channels. A leading '#' commits to the hex form, so a malformed
 * hex text gives none without a look at the names; other text is searched for in a fixed table.
 */
#include "engine/Color.h"

#include "support/Hex.h"

#include <array>
#include <cstdint>

namespace Engine {

namespace {

struct NamedColor {
    std::string_view name;
    std::uint32_t rgb;
};

// The usual web values of the names.
constexpr std::array<NamedColor, 24> NAMED_COLORS{{
    {"red", 0xff0000},     {"green", 0x008000},    {"blue", 0x0000ff},      {"white", 0xffffff},
    {"black", 0x000000},   {"yellow", 0xffff00},   {"orange", 0xffa500},    {"grey", 0x808080},
    {"gray", 0x808080},    {"cyan", 0x00ffff},     {"aqua", 0x00ffff},      {"magenta", 0xff00ff},
    {"fuchsia", 0xff00ff}, {"purple", 0x800080},   {"brown", 0xa52a2a},     {"lime", 0x00ff00},
    {"maroon", 0x800000},  {"navy", 0x000080},     {"olive", 0x808000},     {"silver", 0xc0c0c0},
    {"teal", 0x008080},    {"darkblue", 0x0000a0}, {"lightblue", 0xadd8e6}, {"pink", 0xffc0cb},
}};

// Lowers the letters of a only, so b must already be lower case, as the table's names are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Color> Color::Parse(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        const std::string_view digits = text.substr(1);
        if (digits.size() != 6 && digits.size() != 8) {
            return std::nullopt;
        }
        // Alpha starts at 255, so six digits, which leave the last channel unwritten, give an
        // opaque colour.
        std::array<int, 4> channels{0, 0, 0, 255};
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            const int high = Support::HexDigitValue(digits[i]);
            const int low = Support::HexDigitValue(digits[i + 1]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // Two digits make one channel: in "#ff8000" the pairs at 0, 2 and 4 give 255, 128 and
            // 0.
            channels[i / 2] = high * 16 + low;
        }
        return FromBytes(channels[0], channels[1], channels[2], channels[3]);
    }
    for (const NamedColor& named : NAMED_COLORS) {
        if (EqualsIgnoringCase(text, named.name)) {
            // Orange, 0xffa500, splits into 255, 165 and 0; alpha is left at its default of 255.
            return FromBytes(static_cast<int>((named.rgb >> 16) & 0xff),
                             static_cast<int>((named.rgb >> 8) & 0xff),
                             static_cast<int>(named.rgb & 0xff));
        }
    }
    return std::nullopt;
}

} // namespace Engine
