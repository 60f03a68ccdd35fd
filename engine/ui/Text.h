#pragma once

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/ui/RichText.h"

#include <string>
#include <utility>
#include <vector>

namespace Engine::UI {

// Where a label's text sits inside its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// What a label does with text wider than its rectangle.
enum class TextOverflow {
    Wrap,     // onto more lines
    Ellipsis, // one line, cut with "…"; the font no taller than the rectangle
};

// A text label. The text is stored exactly as the game set it, rich-text
// tags included (what automation reads back); Runs() gives the drawer the
// styled pieces. A disabled label is not drawn.
class Text : public Component {
public:
    float FontSize{36.0f}; // reference pixels
    Color TextColor{0.196f, 0.196f, 0.196f, 1.0f};
    TextAnchor Alignment{TextAnchor::UpperLeft};
    FontStyle Style{FontStyle::Normal};
    bool IsRichText{true}; // false: tags are drawn as written
    TextOverflow Overflow{TextOverflow::Wrap};

    const std::string& text() const { return value; }
    // The copy reuses the label's buffer, so a text set every frame from a
    // kept buffer costs no allocation once the buffer is large enough.
    void SetText(const std::string& text) { value = text; }
    void SetText(std::string&& text) { value = std::move(text); }
    // Someone else's text (a name, a server's message): drawn exactly as
    // written, tags included; the label stays literal from then on.
    void SetLiteralText(std::string text) {
        IsRichText = false;
        value = std::move(text);
    }

    // The text as drawn, in styled runs; the label's Style is folded in, the
    // colour of a run without a colour tag is the label's TextColor.
    std::vector<RichTextRun> Runs() const;
    // The characters that are drawn, without the understood tags.
    std::string DisplayText() const;

private:
    std::string value;
};

} // namespace Engine::UI
