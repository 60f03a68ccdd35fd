/*
 * Turns a label's stored string into what is drawn, folding the label's own style into the parsed
 * runs and merging those that end up alike.
 */
#include "engine/ui/Text.h"

namespace Engine::UI {

std::vector<RichTextRun> Text::Runs() const {
    std::vector<RichTextRun> runs;
    if (value.empty()) {
        return runs;
    }
    if (IsRichText) {
        runs = RichText::Parse(value);
    } else {
        RichTextRun whole;
        whole.Text = value;
        runs.push_back(std::move(whole));
    }
    const bool isBold = Style == FontStyle::Bold || Style == FontStyle::BoldAndItalic;
    const bool isItalic = Style == FontStyle::Italic || Style == FontStyle::BoldAndItalic;
    std::vector<RichTextRun> merged;
    for (RichTextRun& run : runs) {
        // The label's style only adds: a bold label stays bold outside its <b> tags, so
        // "a<b>b</b>" becomes one run there.
        run.IsBold = run.IsBold || isBold;
        run.IsItalic = run.IsItalic || isItalic;
        if (!run.TextColor) {
            run.TextColor = TextColor;
        }
        // Folding the label's style in can make neighbours alike again.
        if (!merged.empty()) {
            RichTextRun& last = merged.back();
            RichTextRun probe = run;
            // With the text made equal, the comparison of whole runs depends on style alone.
            probe.Text = last.Text;
            if (probe == last) {
                last.Text += run.Text;
                continue;
            }
        }
        merged.push_back(std::move(run));
    }
    return merged;
}

std::string Text::DisplayText() const {
    return IsRichText ? RichText::StripTags(value) : value;
}

} // namespace Engine::UI
