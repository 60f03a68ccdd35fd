#pragma once

#include "engine/Color.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// One stretch of a label's text with a single style.
struct RichTextRun {
    std::string Text;
    std::optional<Color> TextColor; // none: the label's own colour
    bool IsBold{false};
    bool IsItalic{false};
    float SizeScale{1.0f};           // from <size=N%>: N / 100 of the label's font size
    std::optional<float> SizePixels; // from <size=N>: an absolute font size; wins over SizeScale

    // The font size to draw this run with, for a label drawn at labelSize.
    float FontSize(float labelSize) const {
        return SizePixels ? *SizePixels : labelSize * SizeScale;
    }

    friend bool operator==(const RichTextRun&, const RichTextRun&) = default;
};

// Turns a label's text into styled runs. Understood tags, case-insensitive,
// values optionally in double quotes:
//   <color=#RRGGBB> <color=#RRGGBBAA> <color=name> … </color>
//   <b> … </b>   <i> … </i>   <size=N%> <size=N> … </size>   (N a decimal, > 0)
//   <noparse> … </noparse>   everything between is text, tags included
// Tags nest; a closing tag ends the innermost open tag of its kind, and tags
// still open at the end run to the end of the text. A tag that is unknown,
// malformed, or closes nothing stays in the text as it was written. Never
// throws for any input; runs are never empty and neighbours differ in style.
class RichText {
public:
    static std::vector<RichTextRun> Parse(std::string_view text);

    // The text as it would be drawn, without the tags that Parse understands.
    static std::string StripTags(std::string_view text);

    // Text from someone else (a player's or group's name, a server's
    // message) made safe to put inside rich text: it is drawn exactly as
    // written and cannot open or close a tag of its surroundings. A text
    // without '<' comes back unchanged.
    static std::string Escape(std::string_view text);
};

} // namespace Engine
