/*
 * Checks how RichText turns tagged text into styled runs, and how StripTags and Escape fit around
 * it. Fixed examples cover valid tags, nesting, sizes and malformed input by comparing the runs
 * with hand-built ones. Two seeded random tests then cover what examples can miss: escaped text
 * must survive a parse unchanged, and arbitrary input must still give non-empty runs whose
 * neighbours differ in style.
 */
#include "engine/ui/RichText.h"

#include <gtest/gtest.h>

#include <random>

namespace Engine {
namespace {

// Leaves the style at its defaults, so a comparison with a parsed run also shows that no tag left
// a style behind.
RichTextRun PlainRun(std::string text) {
    RichTextRun run;
    run.Text = std::move(text);
    return run;
}

RichTextRun Colored(std::string text, Color color) {
    RichTextRun run = PlainRun(std::move(text));
    run.TextColor = color;
    return run;
}

TEST(RichTextTest, TagsBecomeStyledRuns) {
    const Color red = Color::FromBytes(255, 0, 0);
    EXPECT_EQ(RichText::Parse("plain"), std::vector<RichTextRun>{PlainRun("plain")});
    // Empty input gives no runs at all, not one run with empty text.
    EXPECT_TRUE(RichText::Parse("").empty());
    EXPECT_EQ(RichText::Parse("<color=#FF0000>red</color> plain"),
              (std::vector<RichTextRun>{Colored("red", red), PlainRun(" plain")}));
    // Eight digits carry the alpha last, so 80 becomes 128. The tag is never closed here, and its
    // colour simply lasts to the end of the text.
    EXPECT_EQ(RichText::Parse("<color=#00ff0080>x"),
              std::vector<RichTextRun>{Colored("x", Color::FromBytes(0, 255, 0, 128))});
    EXPECT_EQ(RichText::Parse("<color=orange>x"),
              std::vector<RichTextRun>{Colored("x", Color::FromBytes(255, 165, 0))});
    // Tag and colour names match in any case, and the value may stand in quotes.
    EXPECT_EQ(RichText::Parse("<COLOR=\"Red\">x</Color>"),
              std::vector<RichTextRun>{Colored("x", red)});

    // Two tags opened with no text between them must yield one run with both styles, not an extra
    // empty run for the outer tag.
    RichTextRun bold = PlainRun("05:07h");
    bold.TextColor = Color::FromBytes(255, 170, 0);
    bold.IsBold = true;
    EXPECT_EQ(RichText::Parse("<color=#FFAA00><b>05:07h</b></color>"),
              std::vector<RichTextRun>{bold});
}

TEST(RichTextTest, TagsNestAndCloseTheInnermostOfTheirKind) {
    const std::vector<RichTextRun> runs = RichText::Parse(
        "<b>bold <i>both</i></b><color=red>r<color=blue>b</color>r</color><b><i>x</b>y</i>");
    // The pieces are "bold ", "both", "r", "b", "r", "x" and "y"; a new run starts wherever the
    // style changes.
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs[0].Text, "bold ");
    EXPECT_TRUE(runs[0].IsBold && !runs[0].IsItalic);
    EXPECT_EQ(runs[1].Text, "both");
    EXPECT_TRUE(runs[1].IsBold && runs[1].IsItalic);
    EXPECT_EQ(runs[2].TextColor, Color::FromBytes(255, 0, 0));
    EXPECT_EQ(runs[3].TextColor, Color::FromBytes(0, 0, 255));
    // Closing blue brings back the red around it, not the default colour, so open colours have to
    // be remembered as a stack.
    EXPECT_EQ(runs[4].TextColor, Color::FromBytes(255, 0, 0));
    EXPECT_EQ(runs[5].Text, "x");
    EXPECT_TRUE(runs[5].IsBold && runs[5].IsItalic);
    EXPECT_EQ(runs[6].Text, "y"); // </b> ended bold, italic goes on
    EXPECT_TRUE(!runs[6].IsBold && runs[6].IsItalic);
}

TEST(RichTextTest, SizeTags) {
    const std::vector<RichTextRun> runs =
        RichText::Parse("There were <size=150%>3</size> flags <size=40>left</size>!");
    // The text before, between and after the two tags counts as well: "There were ", "3", " flags
    // ", "left" and "!".
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[1].Text, "3");
    EXPECT_FLOAT_EQ(runs[1].SizeScale, 1.5f);
    // A percentage scales the size the caller passes in, 1.5 * 20 = 30, whereas a plain number
    // such as 40 below replaces it.
    EXPECT_FLOAT_EQ(runs[1].FontSize(20.0f), 30.0f);
    EXPECT_EQ(runs[3].Text, "left");
    EXPECT_EQ(runs[3].SizePixels, 40.0f);
    EXPECT_FLOAT_EQ(runs[3].FontSize(20.0f), 40.0f);
    EXPECT_FLOAT_EQ(runs[4].FontSize(20.0f), 20.0f);
}

TEST(RichTextTest, UnknownOrMalformedTagsStayAsText) {
    // Each entry breaks one rule: a wrong number of hex digits, an unknown name, a missing, zero
    // or negative value, a close with nothing open, or a space inside the tag.
    const char* literal[] = {
        "<color=#12345>x",
        "<color=#GG0000>x",
        "<color=purple2>x",
        "<color=>x",
        "<size=abc>x",
        "<size=-5>x",
        "<size=0%>x",
        "<size=%>x",
        "<foo>x",
        "</b>x",
        "</color>x",
        "a < b > c",
        "<b",
        "<>",
        "<b >x",
        "x</size>",
        "<color=#FF0000 >x",
        "<=b>",
    };
    for (const char* text : literal) {
        // The result must be a single run, so a rejected tag may neither vanish nor split the text
        // around it.
        EXPECT_EQ(RichText::Parse(text), std::vector<RichTextRun>{PlainRun(text)}) << text;
        EXPECT_EQ(RichText::StripTags(text), text);
    }
    // The first bracket starts no tag, but the parser must look again from the second one, or the
    // valid <b> would be swallowed as text.
    const std::vector<RichTextRun> runs = RichText::Parse("<<b>x");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Text, "<");
    EXPECT_TRUE(runs[1].IsBold);
}

TEST(RichTextTest, StripTagsKeepsOnlyTheText) {
    EXPECT_EQ(RichText::StripTags("Event <color=#FFAA00><b>Summer run</b></color> has started!"),
              "Event Summer run has started!");
    // Known tags go while a lone bracket and an unknown tag stay, just as Parse treats them.
    EXPECT_EQ(RichText::StripTags("<b>1 < 2</b> <unknown>"), "1 < 2 <unknown>");
}

TEST(RichTextTest, NoParseAndEscapedTextAreDrawnAsWritten) {
    // Inside noparse the <b> tags are plain characters, and the noparse tags themselves are not
    // drawn.
    EXPECT_EQ(RichText::Parse("<b>a</b><noparse><b>b</b></noparse>"),
              (std::vector<RichTextRun>{[] {
                                            RichTextRun bold = PlainRun("a");
                                            bold.IsBold = true;
                                            return bold;
                                        }(),
                                        PlainRun("<b>b</b>")}));
    EXPECT_EQ(RichText::StripTags("<NoParse><size=9>x"), "<size=9>x") << "runs to the end";
    // Text without any bracket needs no protection and comes back unchanged.
    EXPECT_EQ(RichText::Escape("Plain name"), "Plain name");
    // Names that would restyle a label: inside the label's own tags they
    // stay text, in the surrounding style, and close nothing of it.
    const std::string names[] = {
        "<size=500>Big",
        "<color=red>Red</color>",
        "</b>",
        "</color></b>x",
        "</noparse><b>x",
        "<noparse>",
        "a<<b>>c",
        "<",
        "\u0141ukasz <i>",
        "<SIZE=\"1%\">",
        "</NOPARSE>",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The "!" stands outside the label's tags. It comes out in the default style only if the
        // name neither closed one of those tags early nor left one of its own open.
        const std::vector<RichTextRun> runs =
            RichText::Parse("<color=#FF0000><b>" + RichText::Escape(name) + "</b></color>!");
        ASSERT_FALSE(runs.empty());
        std::string drawn;
        // Leaves out the last run, the "!". A name may be spread over several runs, so their texts
        // are joined before the comparison.
        for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
            EXPECT_TRUE(runs[i].IsBold);
            EXPECT_EQ(runs[i].TextColor, Color::FromBytes(255, 0, 0));
            EXPECT_EQ(runs[i].FontSize(10.0f), 10.0f);
            drawn += runs[i].Text;
        }
        EXPECT_EQ(drawn, name);
        EXPECT_EQ(runs.back(), PlainRun("!"));
    }
    // Any text at all comes back exactly.
    const std::string alphabet = "<>/=#%\"bnoparsecizl0123 ";
    // The fixed seed gives the same strings on every run, so a failure can be repeated.
    std::mt19937 random(321);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // Lengths go from 0 to 29, so the empty string is tried too.
        const int length = static_cast<int>(random() % 30);
        for (int i = 0; i < length; ++i) {
            text.push_back(alphabet[random() % alphabet.size()]);
        }
        EXPECT_EQ(RichText::StripTags("<b>" + RichText::Escape(text) + "</b>"), text);
    }
}

TEST(RichTextTest, HostileTextNeverBreaksTheRunRules) {
    // These characters can spell the b, i, color and size tags with their values, so random
    // strings come close to real tags more often than arbitrary bytes would.
    const std::string alphabet = "<>/=#%\"bicolrsze0123456789FfA ";
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            text.push_back(alphabet[random() % alphabet.size()]);
        }
        const std::vector<RichTextRun> runs = RichText::Parse(text);
        std::size_t total = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_FALSE(runs[i].Text.empty()) << text;
            if (i > 0) {
                // With the texts made equal, only a difference in style can keep the two runs
                // apart. Two neighbours alike in style should have been one run.
                RichTextRun previous = runs[i - 1];
                previous.Text = runs[i].Text;
                EXPECT_NE(previous, runs[i]) << "neighbours share a style: " << text;
            }
            total += runs[i].Text.size();
        }
        // Parsing may drop tags but never adds text. Equality would be too strict, since a valid
        // tag can turn up by chance.
        EXPECT_LE(total, text.size());
    }
}

} // namespace
} // namespace Engine
