#pragma once

#include <optional>
#include <string_view>

namespace Engine {

// A colour with straight (not premultiplied) alpha; every channel 0 … 1.
struct Color {
    float R{0.0f};
    float G{0.0f};
    float B{0.0f};
    float A{1.0f};

    // Parses the colour values that labels accept in their colour tag:
    // "#RRGGBB", "#RRGGBBAA" (hex digits in either case) or one of the names
    // red, green, blue, white, black, yellow, orange, grey/gray, cyan/aqua,
    // magenta/fuchsia, purple, brown, lime, maroon, navy, olive, silver,
    // teal, darkblue, lightblue, pink (case-insensitive). Anything else: none.
    static std::optional<Color> Parse(std::string_view text);

    // 8-bit channels, as a label's hex tag writes them.
    static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        return Color{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                     static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f};
    }

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace Engine
