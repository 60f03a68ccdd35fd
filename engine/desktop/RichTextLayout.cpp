/*
 * Turns styled runs into positioned pieces of text. LayoutRichText resolves one Style per run,
 * cuts the runs down to a single line if the box asks for an ellipsis, and splits them into
 * Segments, which it gathers into words that may span several runs. LineBuilder places those words
 * from left to right and closes a line when the next word does not fit or a break is due.
 * Alignment comes last, since it needs each line's width and the total height. A run's index links
 * it to its Style throughout, so the two lists must stay parallel.
 */
#include "engine/desktop/RichTextLayout.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace Engine::Desktop {

namespace {

// A run's look once the defaults are applied: the label's colour where the run has none, and a
// size in screen pixels of at least 1.
struct Style {
    Color TextColor;
    bool IsBold{false};
    float PixelSize{0.0f};
};

// A stretch of one style that holds no break opportunity inside; it may end
// in spaces.
struct Segment {
    std::string Text;
    // The run's index, and so the index of its Style.
    std::size_t StyleIndex{0};
    bool EndsWord{false};   // ends in spaces, or is the last of its line
    bool BreaksLine{false}; // a line break follows it
};

// Bytes in the UTF-8 character that starts with this byte. A stray continuation byte counts as 1,
// so damaged text still moves the loops forward. The result may reach past the end of a truncated
// text, so callers clamp it to what is left.
std::size_t CodePointLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

// The result is a view into the caller's bytes and lives no longer than they do.
std::string_view TrimTrailingSpaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Cuts each run after a group of spaces and at line breaks. "ab  cd" becomes "ab  ", which ends a
// word, and "cd", which does not, because the next run may carry on the same word.
std::vector<Segment> Split(const std::vector<RichTextRun>& runs) {
    std::vector<Segment> segments;
    for (std::size_t styleIndex = 0; styleIndex < runs.size(); ++styleIndex) {
        const std::string& text = runs[styleIndex].Text;
        std::string current;
        auto flush = [&](bool endsWord, bool breaksLine) {
            // A break is recorded even with no text before it, so that two in a row leave a blank
            // line.
            if (!current.empty() || breaksLine) {
                segments.push_back(Segment{current, styleIndex, endsWord, breaksLine});
            }
            current.clear();
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\n') {
                flush(true, true);
            } else if (c == '\r') {
                continue;
            } else {
                current += c;
                const bool isNextSpace = i + 1 < text.size() && text[i + 1] == ' ';
                // Waiting for the last space of a group keeps all of them with the word before,
                // where a line end can drop them.
                if (c == ' ' && !isNextSpace) {
                    flush(true, false);
                }
            }
        }
        flush(false, false);
    }
    return segments;
}

// Collects words into lines. The open line reaches lines only through EndLine, so the caller must
// finish with that call. The styles and the measurer are held by reference and must outlive the
// builder. A maxWidth of 0 or less turns wrapping off.
class LineBuilder {
public:
    LineBuilder(const std::vector<Style>& styles, const ITextMeasurer& measurer, float maxWidth)
        : styles(styles)
        , measurer(measurer)
        , maxWidth(maxWidth) {}

    // Places one word, whose pieces may differ in style. Spaces at its end do not count towards
    // the fit: with maxWidth 100, 70 used and a word of 30 plus a space of 5, the word stays,
    // lineWidth becomes 105, and EndLine brings it back to 100.
    void AddWord(const std::vector<Segment>& word) {
        float wordWidth = 0.0f;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const bool isLast = i + 1 == word.size();
            wordWidth += Measure(isLast ? TrimTrailingSpaces(word[i].Text) : word[i].Text,
                                 word[i].StyleIndex);
        }
        if (!line.empty() && maxWidth > 0.0f && lineWidth + wordWidth > maxWidth) {
            EndLine();
        }
        // Tested after the wrap above, so a word that has to be cut starts on a fresh line. Its
        // last part leaves the line open for the next word.
        if (line.empty() && maxWidth > 0.0f && wordWidth > maxWidth) {
            AddCutWord(word);
            return;
        }
        for (const Segment& segment : word) {
            Append(segment.Text, segment.StyleIndex);
        }
    }

    // Closes the open line, even an empty one. Trimming walks backwards: a run of nothing but
    // spaces is removed and the one before it is trimmed too, until some text remains.
    void EndLine() {
        // Trailing spaces take no room at the end of a line.
        while (!line.empty()) {
            PlacedRun& last = line.back();
            const std::string_view trimmed = TrimTrailingSpaces(last.Text);
            if (trimmed.size() == last.Text.size()) {
                break;
            }
            lineWidth -= last.Width;
            last.Text.resize(trimmed.size());
            last.Width =
                last.Text.empty() ? 0.0f : measurer.Width(last.Text, last.IsBold, last.PixelSize);
            lineWidth += last.Width;
            if (!last.Text.empty()) {
                break;
            }
            line.pop_back();
        }
        // A blank line, or one with only small text, still gets emptyLineHeight.
        lines.push_back(Line{std::move(line), lineWidth, std::max(lineHeight, emptyLineHeight)});
        // A moved-from vector has no guaranteed content, and the line.empty() tests need it to be
        // empty.
        line.clear();
        lineWidth = 0.0f;
        lineHeight = 0.0f;
    }

    void SetEmptyLineHeight(float height) { emptyLineHeight = height; }

    struct Line {
        std::vector<PlacedRun> Runs;
        float Width{0.0f};
        float Height{0.0f};
    };
    std::vector<Line> lines;

private:
    float Measure(std::string_view text, std::size_t styleIndex) const {
        const Style& style = styles[styleIndex];
        return text.empty() ? 0.0f : measurer.Width(text, style.IsBold, style.PixelSize);
    }

    // Extends the last run while the style stays the same, so a line in one style becomes one
    // PlacedRun rather than one per word. The run's y stays 0 until LayoutRichText knows the
    // line's height.
    void Append(std::string_view text, std::size_t styleIndex) {
        if (text.empty()) {
            return;
        }
        const Style& style = styles[styleIndex];
        const float width = Measure(text, styleIndex);
        // lastStyle survives EndLine, so the test for an empty line must come first: a new line
        // has no run to extend.
        if (!line.empty() && lastStyle == styleIndex) {
            line.back().Text += text;
            line.back().Width += width;
        } else {
            line.push_back(PlacedRun{std::string(text),
                                     style.TextColor,
                                     style.IsBold,
                                     style.PixelSize,
                                     {lineWidth, 0.0f},
                                     width});
        }
        lastStyle = styleIndex;
        lineWidth += width;
        lineHeight = std::max(lineHeight, measurer.LineHeight(style.IsBold, style.PixelSize));
    }

    // A word wider than a whole line, cut between characters.
    void AddCutWord(const std::vector<Segment>& word) {
        for (const Segment& segment : word) {
            std::size_t i = 0;
            while (i < segment.Text.size()) {
                const std::size_t length =
                    std::min(CodePointLength(static_cast<unsigned char>(segment.Text[i])),
                             segment.Text.size() - i);
                const std::string_view character(segment.Text.data() + i, length);
                const float width = Measure(character, segment.StyleIndex);
                // A character wider than maxWidth is still placed when the line is empty;
                // otherwise a blank line would come before it. A space never opens a new line: it
                // may stick out, and EndLine trims it.
                if (!line.empty() && character != " " && lineWidth + width > maxWidth) {
                    EndLine();
                }
                Append(character, segment.StyleIndex);
                i += length;
            }
        }
    }

    const std::vector<Style>& styles;
    const ITextMeasurer& measurer;
    float maxWidth;
    std::vector<PlacedRun> line;
    float lineWidth{0.0f};
    float lineHeight{0.0f};
    float emptyLineHeight{0.0f};
    std::size_t lastStyle{0};
};

constexpr std::string_view ELLIPSIS = "\u2026";

// The runs on one line, cut so that they and a closing ellipsis fit into
// width; unchanged when they fit already.
std::vector<RichTextRun> CutToWidth(std::vector<RichTextRun> runs, const std::vector<Style>& styles,
                                    float width, const ITextMeasurer& measurer) {
    float total = 0.0f;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Runs that fit are returned with this change too, so Split finds no line break in them.
        std::replace(runs[i].Text.begin(), runs[i].Text.end(), '\n', ' ');
        std::erase(runs[i].Text, '\r');
        total += measurer.Width(runs[i].Text, styles[i].IsBold, styles[i].PixelSize);
    }
    if (total <= width || runs.empty()) {
        return runs;
    }
    std::vector<RichTextRun> cut;
    float used = 0.0f;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Style& style = styles[i];
        // The ellipsis takes the style of the run it closes, so the room differs by run. With
        // width 100 and an ellipsis of 10 the room is 90: eleven characters of 8 take 88, a
        // twelfth would reach 96, and the line ends at 98.
        const float room = width - measurer.Width(ELLIPSIS, style.IsBold, style.PixelSize);
        RichTextRun piece = runs[i];
        piece.Text.clear();
        const std::string& text = runs[i].Text;
        bool isFull = false;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t length =
                std::min(CodePointLength(static_cast<unsigned char>(text[at])), text.size() - at);
            const float advance = measurer.Width(std::string_view(text).substr(at, length),
                                                 style.IsBold, style.PixelSize);
            if (used + advance > room) {
                isFull = true;
                break;
            }
            piece.Text.append(text, at, length);
            used += advance;
            at += length;
        }
        if (isFull) {
            // Later runs are dropped, so the result is a leading part of runs and its indexes
            // still match styles.
            piece.Text = std::string(TrimTrailingSpaces(piece.Text)) + std::string(ELLIPSIS);
            cut.push_back(std::move(piece));
            return cut;
        }
        cut.push_back(std::move(piece));
    }
    return cut;
}

// The share of a line's spare width that goes to its left.
float HorizontalFactor(UI::TextAnchor alignment) {
    switch (alignment) {
    case UI::TextAnchor::UpperCenter:
    case UI::TextAnchor::MiddleCenter:
    case UI::TextAnchor::LowerCenter:
        return 0.5f;
    case UI::TextAnchor::UpperRight:
    case UI::TextAnchor::MiddleRight:
    case UI::TextAnchor::LowerRight:
        return 1.0f;
    default:
        return 0.0f;
    }
}

// The share of the spare height that goes above the text; the upper anchors take the default.
float VerticalFactor(UI::TextAnchor alignment) {
    switch (alignment) {
    case UI::TextAnchor::MiddleLeft:
    case UI::TextAnchor::MiddleCenter:
    case UI::TextAnchor::MiddleRight:
        return 0.5f;
    case UI::TextAnchor::LowerLeft:
    case UI::TextAnchor::LowerCenter:
    case UI::TextAnchor::LowerRight:
        return 1.0f;
    default:
        return 0.0f;
    }
}

} // namespace

TextLayout LayoutRichText(const std::vector<RichTextRun>& runs, const Color& labelColor,
                          float labelPixelSize, float pixelScale, const TextBox& box,
                          const ITextMeasurer& measurer) {
    std::vector<Style> styles;
    styles.reserve(runs.size());
    for (const RichTextRun& run : runs) {
        // An absolute size wins over the label's scaled one. A label of 20 with SizeScale 0.5
        // gives 10, which a MinPixelSize of 12 raises to 12.
        const float size =
            run.SizePixels ? *run.SizePixels * pixelScale : labelPixelSize * run.SizeScale;
        styles.push_back(Style{run.TextColor.value_or(labelColor), run.IsBold,
                               std::max(size, std::max(box.MinPixelSize, 1.0f))});
    }

    std::vector<RichTextRun> oneLine;
    if (box.IsEllipsis && box.Width > 0.0f) {
        oneLine = CutToWidth(runs, styles, box.Width, measurer);
    }
    const std::vector<RichTextRun>& shown = box.IsEllipsis && box.Width > 0.0f ? oneLine : runs;

    // One line is never wrapped; the alignment still uses the box's width.
    LineBuilder builder(styles, measurer, box.IsEllipsis ? 0.0f : box.Width);
    builder.SetEmptyLineHeight(measurer.LineHeight(false, std::max(labelPixelSize, 1.0f)));
    // Carried over from run to run, so a bold "wo" followed by a regular "rd" wraps as one word.
    std::vector<Segment> word;
    for (Segment& segment : Split(shown)) {
        const bool endsWord = segment.EndsWord;
        const bool breaksLine = segment.BreaksLine;
        if (!segment.Text.empty()) {
            word.push_back(std::move(segment));
        }
        if (endsWord && !word.empty()) {
            builder.AddWord(word);
            word.clear();
        }
        // Comes after AddWord, so that the word before the break lands on the line being closed.
        if (breaksLine) {
            builder.EndLine();
        }
    }
    if (!word.empty()) {
        builder.AddWord(word);
    }
    // Runs even with nothing open: "a\n" gives two lines, and a label without text still has the
    // height of one.
    builder.EndLine();

    TextLayout layout;
    for (const auto& line : builder.lines) {
        layout.Width = std::max(layout.Width, line.Width);
        layout.Height += line.Height;
    }
    const float xFactor = HorizontalFactor(box.Alignment);
    // Negative when the text is taller than the box: centred text of 140 in a box of 100 starts at
    // -20 and sticks out equally at both ends.
    float y = (box.Height - layout.Height) * VerticalFactor(box.Alignment);
    for (auto& line : builder.lines) {
        const float x = (std::max(box.Width, 0.0f) - line.Width) * xFactor;
        for (PlacedRun& run : line.Runs) {
            const float runHeight = measurer.LineHeight(run.IsBold, run.PixelSize);
            run.Position = {run.Position.x + (box.Width > 0.0f ? x : 0.0f),
                            y + line.Height - runHeight};
            layout.Runs.push_back(std::move(run));
        }
        y += line.Height;
    }
    return layout;
}

} // namespace Engine::Desktop
