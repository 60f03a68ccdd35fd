#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace Engine::UI {

// A text as QR code modules, encoded by libqrencode (byte mode, error
// correction level M, the smallest version that holds the text).
struct QrCode {
    std::size_t Side{0};       // modules per row and column
    std::vector<bool> Modules; // Side × Side, row by row from the top, true for dark

    // None when the text does not fit a QR code or holds a NUL.
    static std::optional<QrCode> Encode(std::string_view text);
};

} // namespace Engine::UI
