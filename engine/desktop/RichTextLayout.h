#pragma once

// Lays out a label's rich-text runs: words wrapped at the rectangle's width
// (a word wider than a line is cut between characters), or one line cut
// with an ellipsis; explicit line breaks, runs of different sizes on one line sharing its bottom,
// and the label's alignment. Measurements come from the font through ITextMeasurer, so the layout
// itself needs no window and is tested headless.

#include "engine/Color.h"
#include "engine/Math.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine::Desktop {

class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // Advance width of the text in pixels; the text holds no line break.
    virtual float Width(std::string_view text, bool isBold, float pixelSize) const = 0;
    // Height of one line in pixels.
    virtual float LineHeight(bool isBold, float pixelSize) const = 0;
};

// One piece of text to draw with one style.
struct PlacedRun {
    std::string Text;
    Color TextColor;
    bool IsBold{false};
    float PixelSize{0.0f};
    // Top-left corner of the piece, in pixels from the rectangle's top-left
    // corner, y growing downwards (as ImGui draws).
    Vector2 Position{0.0f, 0.0f};
    float Width{0.0f};
};

struct TextLayout {
    std::vector<PlacedRun> Runs;
    float Width{0.0f};  // of the widest line, pixels
    float Height{0.0f}; // of all lines, pixels
};

struct TextBox {
    float Width{0.0f};  // pixels; <= 0: no wrapping
    float Height{0.0f}; // pixels, for the vertical alignment
    UI::TextAnchor Alignment{UI::TextAnchor::UpperLeft};
    // One line: line breaks become spaces, and text wider than Width is cut
    // between characters and ends in "…".
    bool IsEllipsis{false};
    // No run is laid out smaller (pixels), whatever its <size>.
    float MinPixelSize{1.0f};
};

// labelPixelSize is the label's font size in screen pixels; runs without a
// colour take labelColor; pixelScale turns a run's absolute <size=N>
// (reference pixels) into screen pixels.
TextLayout LayoutRichText(const std::vector<RichTextRun>& runs, const Color& labelColor,
                          float labelPixelSize, float pixelScale, const TextBox& box,
                          const ITextMeasurer& measurer);

} // namespace Engine::Desktop
