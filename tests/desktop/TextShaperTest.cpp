#include "engine/desktop/TextShaper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Engine::Desktop {
namespace {

std::vector<unsigned char> Read(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The fonts of the window, in its order: Latin, Arabic, Hebrew, emoji.
class TextShaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"}) {
            files.push_back(Read(path));
            if (files.back().empty()) {
                GTEST_SKIP() << "font missing: " << path;
            }
        }
        std::vector<const std::vector<unsigned char>*> fonts;
        for (const auto& file : files) {
            fonts.push_back(&file);
        }
        shaper.SetFonts(false, fonts);
    }

    std::vector<std::size_t> Characters(const std::string& text) {
        std::vector<std::size_t> order;
        for (const TextShaper::Glyph& glyph : shaper.Shape(text, false).Glyphs) {
            order.push_back(glyph.Character);
        }
        return order;
    }

    std::vector<std::vector<unsigned char>> files;
    TextShaper shaper;
};

TEST_F(TextShaperTest, OnlyTextsThatAPlainDrawingGetsWrongAreShaped) {
    const struct {
        const char* text;
        bool isShaped;
    } cases[] = {
        {"Ann", false},
        {"Zoë Łukasz 東京", false},
        {"\u0633\u0644\u0627\u0645", true},     // Arabic
        {"\u05E9\u05DC\u05D5\u05DD", true},     // Hebrew
        {"e\u0301", true},                      // a combining accent
        {"\U0001F3C3\u200D\u2640\uFE0F", true}, // runner, joiner, female sign
        {"\U0001F1E9\U0001F1EA", true},         // a flag's regional letters
        {"\U0001F600", false},                  // one emoji on its own
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TextShaper::NeedsShaping(testCase.text), testCase.isShaped) << testCase.text;
    }
}

TEST_F(TextShaperTest, AnArabicNameIsJoinedIntoFewerGlyphsThanLetters) {
    // "سلام": seen, lam, alef, meem; lam and alef make one ligature.
    const TextShaper::Line& line = shaper.Shape("\u0633\u0644\u0627\u0645", false);
    ASSERT_EQ(line.Glyphs.size(), 3U);
    EXPECT_GT(line.Advance, 0.0f);
    // Joined forms are other glyphs than the letters alone.
    const TextShaper::Line& alone = shaper.Shape("\u0633", false);
    ASSERT_EQ(alone.Glyphs.size(), 1U);
    EXPECT_NE(line.Glyphs.back().Id, alone.Glyphs.front().Id); // seen starts the word: on the right
}

TEST_F(TextShaperTest, AnEmojiSequenceIsOnePicture) {
    const TextShaper::Line& runner = shaper.Shape("\U0001F3C3\u200D\u2640\uFE0F", false);
    ASSERT_EQ(runner.Glyphs.size(), 1U);
    EXPECT_EQ(runner.Glyphs.front().Face, 3U);
    EXPECT_EQ(shaper.Shape("\U0001F1E9\U0001F1EA", false).Glyphs.size(), 1U);
}

TEST_F(TextShaperTest, RightToLeftRunsAreReversedInsideLeftToRightText) {
    // Character indices in drawing order, left to right.
    const struct {
        const char* text;
        std::vector<std::size_t> order;
    } cases[] = {
        {"ab", {0, 1}},
        // a, space, then the Hebrew word from its last letter to its first.
        {"a \u05D0\u05D1\u05D2 b", {0, 1, 4, 3, 2, 5, 6}},
        // Two Hebrew words with a space: the second word stands left.
        {"\u05D0\u05D1 \u05D2\u05D3", {4, 3, 2, 1, 0}},
        // A number inside them keeps its digits left to right.
        {"\u05D0 12 \u05D1", {5, 4, 2, 3, 1, 0}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Characters(testCase.text), testCase.order) << testCase.text;
    }
}

TEST_F(TextShaperTest, GlyphsAdvanceFromLeftToRight) {
    const TextShaper::Line& line = shaper.Shape("Ann \u0633\u0644\u0627\u0645 \U0001F3C3", false);
    for (std::size_t i = 1; i < line.Glyphs.size(); ++i) {
        EXPECT_GE(line.Glyphs[i].X, line.Glyphs[i - 1].X - 0.2f) << i;
    }
    EXPECT_GT(line.Advance, line.Glyphs.back().X);
}

} // namespace
} // namespace Engine::Desktop
