#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Engine::Desktop {

// One picture of the window: 8-bit RGB, rows from the top, as a person sees
// the screen.
struct FrameImage {
    int Width{0};
    int Height{0};
    std::vector<std::uint8_t> Rgb; // Width × Height × 3

    struct Pixel {
        std::uint8_t R{0};
        std::uint8_t G{0};
        std::uint8_t B{0};
    };
    // x from the left, y from the top; both inside the image.
    Pixel At(int x, int y) const;
    bool IsEmpty() const { return Width <= 0 || Height <= 0; }

    // Binary PPM (P6); false when the file cannot be written.
    bool WritePpm(const std::filesystem::path& path) const;
    // PNG, 8-bit RGB; false when the file cannot be written.
    bool WritePng(const std::filesystem::path& path) const;
    // PNG for a path ending in ".png" (any case), PPM otherwise.
    bool Write(const std::filesystem::path& path) const;
};

} // namespace Engine::Desktop
