/*
 * Turns tagged label text into styled runs in a single left-to-right scan. Parse keeps the
 * currently open styles in a StyleStacks and the start of the text not yet emitted in
 * literalStart. Each understood tag first emits the pending text through Append, in the style that
 * held before the tag, while a tag that is refused simply remains part of that pending text.
 * StripTags joins the text of the same runs, and Escape wraps characters so that Parse reads them
 * as literal.
 */
#include "engine/ui/RichText.h"

#include "support/Portable.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Engine {

namespace {

struct SizeTag {
    bool isPercent{false};
    float value{0.0f};
};

// The styles open at one point of the scan. Colours and sizes need a stack because a closing tag
// brings back the value outside it; bold and italic have no value, so a depth is enough.
struct StyleStacks {
    std::vector<Color> colors;
    int boldDepth{0};
    int italicDepth{0};
    std::vector<SizeTag> sizes;

    RichTextRun Style() const {
        RichTextRun run;
        if (!colors.empty()) {
            run.TextColor = colors.back();
        }
        run.IsBold = boldDepth > 0;
        run.IsItalic = italicDepth > 0;
        // Only the innermost size counts and percentages do not multiply: 50% inside 50% gives a
        // SizeScale of 0.5, not 0.25.
        if (!sizes.empty()) {
            if (sizes.back().isPercent) {
                run.SizeScale = sizes.back().value / 100.0f;
            } else {
                run.SizePixels = sizes.back().value;
            }
        }
        return run;
    }
};

// Leaves Text out, unlike the run's own operator==, since it decides whether two pieces of text
// can share a run.
bool IsSameStyle(const RichTextRun& a, const RichTextRun& b) {
    return a.TextColor == b.TextColor && a.IsBold == b.IsBold && a.IsItalic == b.IsItalic &&
           a.SizeScale == b.SizeScale && a.SizePixels == b.SizePixels;
}

// Changes ASCII letters only, byte for byte, so the length and every offset stay the same and
// multi-byte characters pass through intact.
std::string ToLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<SizeTag> ParseSize(std::string_view value) {
    SizeTag size;
    if (!value.empty() && value.back() == '%') {
        size.isPercent = true;
        value.remove_suffix(1);
    }
    // A lone "%" is empty by now and is refused here along with signed numbers.
    if (value.empty() || value.front() == '+' || value.front() == '-') {
        return std::nullopt;
    }
    double number = 0.0;
    const auto [end, error] =
        Support::FromCharsFixed(value.data(), value.data() + value.size(), number);
    // The number must use up the whole value: "12px" stops before the end and is refused.
    if (error != std::errc{} || end != value.data() + value.size() || !std::isfinite(number) ||
        number <= 0.0 || number > 1.0e6) {
        return std::nullopt;
    }
    size.value = static_cast<float>(number);
    return size;
}

// Applies the tag between '<' and '>' to the stacks; false when the tag is not
// one that is understood, so that it stays in the text.
bool ApplyTag(std::string_view tag, StyleStacks& stacks) {
    const std::size_t equals = tag.find('=');
    // Without an '=' the find result is npos, and substr then takes the whole tag as the name.
    const std::string name = ToLower(tag.substr(0, equals));
    if (equals != std::string_view::npos) {
        const std::string_view value = Unquote(tag.substr(equals + 1));
        if (name == "color") {
            const std::optional<Color> color = Color::Parse(value);
            if (!color) {
                return false;
            }
            stacks.colors.push_back(*color);
            return true;
        }
        if (name == "size") {
            const std::optional<SizeTag> size = ParseSize(value);
            if (!size) {
                return false;
            }
            stacks.sizes.push_back(*size);
            return true;
        }
        return false;
    }
    if (name == "b") {
        ++stacks.boldDepth;
        return true;
    }
    if (name == "i") {
        ++stacks.italicDepth;
        return true;
    }
    // A closing tag with nothing of its kind open falls through to the final false, which also
    // keeps the depths from going below zero.
    if (name == "/color" && !stacks.colors.empty()) {
        stacks.colors.pop_back();
        return true;
    }
    if (name == "/b" && stacks.boldDepth > 0) {
        --stacks.boldDepth;
        return true;
    }
    if (name == "/i" && stacks.italicDepth > 0) {
        --stacks.italicDepth;
        return true;
    }
    if (name == "/size" && !stacks.sizes.empty()) {
        stacks.sizes.pop_back();
        return true;
    }
    return false;
}

void Append(std::vector<RichTextRun>& runs, const StyleStacks& stacks, std::string_view text) {
    if (text.empty()) {
        return;
    }
    RichTextRun style = stacks.Style();
    // Joining equal neighbours keeps adjacent runs different in style: "a<b></b>b" gives the
    // single run "ab", as the empty bold stretch adds nothing.
    if (!runs.empty() && IsSameStyle(runs.back(), style)) {
        runs.back().Text.append(text);
        return;
    }
    style.Text = std::string(text);
    runs.push_back(std::move(style));
}

constexpr std::string_view NOPARSE_OPEN = "<noparse>";
constexpr std::string_view NOPARSE_CLOSE = "</noparse>";

bool IsNoParseTag(std::string_view tag) {
    return ToLower(tag) == NOPARSE_OPEN.substr(1, NOPARSE_OPEN.size() - 2);
}

// Where the literal region that starts at `from` ends: at the first
// </noparse> (any case), or at the end of the text.
std::size_t FindNoParseClose(std::string_view text, std::size_t from) {
    // The offset found in the lowered copy is valid in the original because ToLower keeps the
    // length.
    const std::string lower = ToLower(text.substr(from));
    const std::size_t found = lower.find(NOPARSE_CLOSE);
    return found == std::string::npos ? text.size() : from + found;
}

} // namespace

std::vector<RichTextRun> RichText::Parse(std::string_view text) {
    std::vector<RichTextRun> runs;
    StyleStacks stacks;
    std::size_t literalStart = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        if (text[position] != '<') {
            ++position;
            continue;
        }
        // A '<' before the next '>' means this one opens no tag.
        const std::size_t end = text.find_first_of("<>", position + 1);
        // Scanning resumes at the later '<', or stops if there is none; literalStart stays put, so
        // the skipped characters remain pending text.
        if (end == std::string_view::npos || text[end] != '>') {
            position = end == std::string_view::npos ? text.size() : end;
            continue;
        }
        const std::string_view tag = text.substr(position + 1, end - position - 1);
        if (IsNoParseTag(tag)) {
            // The literal content takes the styles open around it: "<b><noparse><i></noparse>"
            // yields a bold "<i>".
            Append(runs, stacks, text.substr(literalStart, position - literalStart));
            const std::size_t close = FindNoParseClose(text, end + 1);
            Append(runs, stacks, text.substr(end + 1, close - end - 1));
            // For an unclosed region, close is already text.size(); the clamp keeps the final
            // substr within range.
            position = std::min(close + NOPARSE_CLOSE.size(), text.size());
            literalStart = position;
            continue;
        }
        // ApplyTag changes the stacks, but the text before the tag belongs to the old style, so
        // that state is kept for Append.
        StyleStacks before = stacks;
        if (ApplyTag(tag, stacks)) {
            Append(runs, before, text.substr(literalStart, position - literalStart));
            literalStart = end + 1;
        }
        position = end + 1;
    }
    Append(runs, stacks, text.substr(literalStart));
    return runs;
}

std::string RichText::Escape(std::string_view text) {
    // Only '<' can start a tag; inside a literal region a lone '<' cannot
    // end it either, since the region's end needs "</noparse>" in full.
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '<') {
            escaped += NOPARSE_OPEN;
            escaped += '<';
            escaped += NOPARSE_CLOSE;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string RichText::StripTags(std::string_view text) {
    std::string plain;
    for (const RichTextRun& run : Parse(text)) {
        plain += run.Text;
    }
    return plain;
}

} // namespace Engine
