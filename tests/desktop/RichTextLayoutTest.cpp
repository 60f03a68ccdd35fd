#include "engine/desktop/RichTextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Engine::Desktop {
namespace {

// Every byte is half the font size wide, bold ones a full size; a line is as
// high as the font size.
class FixedMeasurer final : public ITextMeasurer {
public:
    float Width(std::string_view text, bool isBold, float pixelSize) const override {
        return static_cast<float>(text.size()) * pixelSize * (isBold ? 1.0f : 0.5f);
    }
    float LineHeight(bool /*isBold*/, float pixelSize) const override { return pixelSize; }
};

const Color LABEL{0.1f, 0.2f, 0.3f, 1.0f};

TextLayout Layout(std::string_view text, float width,
                  UI::TextAnchor alignment = UI::TextAnchor::UpperLeft, float height = 100.0f) {
    static const FixedMeasurer measurer;
    return LayoutRichText(RichText::Parse(text), LABEL, 10.0f, 1.0f,
                          TextBox{width, height, alignment}, measurer);
}

// The drawn lines, one string per line, by the runs' vertical positions.
std::vector<std::string> Lines(const TextLayout& layout) {
    std::vector<std::string> lines;
    float lastY = -1.0e9f;
    for (const PlacedRun& run : layout.Runs) {
        if (lines.empty() || run.Position.y > lastY + 0.5f) {
            lines.emplace_back();
        }
        lastY = std::max(lastY, run.Position.y);
        lines.back() += run.Text;
    }
    return lines;
}

struct WrapCase {
    const char* text;
    float width;
    std::vector<std::string> lines;
};

TEST(RichTextLayoutTest, OneLineTextIsCutWithAnEllipsis) {
    // The ellipsis is three bytes of UTF-8: 15 pixels at size 10.
    static const FixedMeasurer measurer;
    const struct {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"short", 100.0f, {"short"}},
        {"a long name here", 50.0f, {"a long\u2026"}},
        {"two\nlines", 100.0f, {"two lines"}},
        {"<b>bold</b> tail", 45.0f, {"b\u2026"}}, // a bold ellipsis is wider
        {"ab   cdef", 40.0f, {"ab\u2026"}},       // no space before the ellipsis
    };
    for (const auto& c : cases) {
        const TextLayout layout =
            LayoutRichText(RichText::Parse(c.text), LABEL, 10.0f, 1.0f,
                           TextBox{c.width, 20.0f, UI::TextAnchor::MiddleLeft, true}, measurer);
        EXPECT_EQ(Lines(layout), c.lines) << c.text;
        EXPECT_LE(layout.Width, c.width) << c.text;
    }
}

TEST(RichTextLayoutTest, WrapsAtSpacesAndLineBreaks) {
    // 5 px per character at size 10.
    const std::vector<WrapCase> cases{
        {"one two three", 1000.0f, {"one two three"}},
        {"one two three", 40.0f, {"one two", "three"}},
        {"one two three", 0.0f, {"one two three"}}, // no width: no wrapping
        {"one\ntwo", 1000.0f, {"one", "two"}},
        {"abcdefghij", 25.0f, {"abcde", "fghij"}}, // longer than a line: cut
        {"one <color=red>two</color> three", 40.0f, {"one two", "three"}},
        {"ab<b>cd</b> ef", 30.0f, {"abcd", "ef"}}, // a word across runs stays whole
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(Lines(Layout(c.text, c.width)), c.lines) << c.text << " at " << c.width;
    }
}

TEST(RichTextLayoutTest, KeepsTheRunsStylesAndTheLabelsColour) {
    const TextLayout layout =
        Layout("a <color=#FF0000>b</color> <b>c</b> <size=200%>d</size>", 1000.0f);
    ASSERT_EQ(layout.Runs.size(), 6u);
    EXPECT_EQ(layout.Runs[0].TextColor, LABEL);
    EXPECT_EQ(layout.Runs[1].Text, "b");
    EXPECT_EQ(layout.Runs[1].TextColor, (Color{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(layout.Runs[3].IsBold);
    EXPECT_FLOAT_EQ(layout.Runs[5].PixelSize, 20.0f);
    // Runs follow each other without gaps or overlaps.
    for (std::size_t i = 1; i < layout.Runs.size(); ++i) {
        EXPECT_FLOAT_EQ(layout.Runs[i].Position.x,
                        layout.Runs[i - 1].Position.x + layout.Runs[i - 1].Width);
    }
    // The small runs sit on the bottom of the line that the large one makes.
    EXPECT_FLOAT_EQ(layout.Height, 20.0f);
    EXPECT_FLOAT_EQ(layout.Runs[0].Position.y, 10.0f);
    EXPECT_FLOAT_EQ(layout.Runs[5].Position.y, 0.0f);
}

TEST(RichTextLayoutTest, AlignsLinesInTheBox) {
    // "ab" is 10 px wide and 10 px high in a 100 x 100 box.
    const TextLayout centre = Layout("ab", 100.0f, UI::TextAnchor::MiddleCenter);
    EXPECT_FLOAT_EQ(centre.Runs.at(0).Position.x, 45.0f);
    EXPECT_FLOAT_EQ(centre.Runs.at(0).Position.y, 45.0f);
    const TextLayout lowerRight = Layout("ab", 100.0f, UI::TextAnchor::LowerRight);
    EXPECT_FLOAT_EQ(lowerRight.Runs.at(0).Position.x, 90.0f);
    EXPECT_FLOAT_EQ(lowerRight.Runs.at(0).Position.y, 90.0f);
    // Trailing spaces at a wrap take no room, so wrapped lines centre exactly.
    const TextLayout wrapped = Layout("ab cd", 12.0f, UI::TextAnchor::UpperCenter);
    ASSERT_EQ(wrapped.Runs.size(), 2u);
    EXPECT_EQ(wrapped.Runs[0].Text, "ab");
    EXPECT_FLOAT_EQ(wrapped.Runs[0].Position.x, 1.0f);
}

TEST(RichTextLayoutTest, CutsWideWordsBetweenCharactersNotInsideThem) {
    const TextLayout layout = Layout("\xC3\xA9\xC3\xA9\xC3\xA9", 12.0f); // "ééé", 10 px each
    for (const PlacedRun& run : layout.Runs) {
        EXPECT_EQ(run.Text, "\xC3\xA9");
    }
    EXPECT_EQ(layout.Runs.size(), 3u);
}

TEST(RichTextLayoutTest, EmptyTextAndEmptyLinesTakeALineEach) {
    EXPECT_TRUE(Layout("", 100.0f).Runs.empty());
    EXPECT_FLOAT_EQ(Layout("", 100.0f).Height, 10.0f);
    const TextLayout layout = Layout("a\n\nb", 100.0f);
    EXPECT_FLOAT_EQ(layout.Height, 30.0f);
    EXPECT_FLOAT_EQ(layout.Runs.at(1).Position.y, 20.0f);
}

} // namespace
} // namespace Engine::Desktop
