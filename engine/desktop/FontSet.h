#pragma once

// The fonts of the desktop UI: DejaVu Sans and DejaVu Sans Bold, each baked
// into ImGui's atlas at a few pixel sizes; a run is drawn from the nearest
// baked size at or above its size, scaled down. Also the measurements that
// RichTextLayout needs. Needs a current ImGui context; lives as long as it.

#include "engine/desktop/RichTextLayout.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ImFont;

namespace Engine::Desktop {

class FontSet final : public ITextMeasurer {
public:
    static constexpr float BAKED_SIZES[] = {14.0f, 20.0f, 28.0f, 40.0f, 56.0f, 80.0f}; // pixels

    // Adds the fonts from fontDirectory to the current context's atlas. When
    // a file is missing, ImGui's built-in font stands in (logged once); the
    // bold face falls back to the regular one.
    void Load(const std::string& fontDirectory);

    ImFont* Pick(bool isBold, float pixelSize) const;

    float Width(std::string_view text, bool isBold, float pixelSize) const override;
    float LineHeight(bool isBold, float pixelSize) const override;

private:
    std::vector<std::pair<float, ImFont*>> regular;
    std::vector<std::pair<float, ImFont*>> bold;
};

} // namespace Engine::Desktop
