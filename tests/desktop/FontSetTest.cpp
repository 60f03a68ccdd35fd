#include "engine/desktop/FontSet.h"

#include "support/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace Engine::Desktop {
namespace {

// The window's fonts, as the drawer measures and draws with them.
class FontSetTest : public ::testing::Test {
protected:
    StandaloneFonts standalone{"/usr/share/fonts/truetype/dejavu"};
    FontSet& fonts = standalone.fonts();
};

TEST_F(FontSetTest, AnArabicNameIsDrawnShapedAndAnEmojiSequenceAsOnePicture) {
    const struct {
        const char* text;
        std::size_t glyphs;
    } cases[] = {
        {"Ann", 3},
        {"\u0633\u0644\u0627\u0645", 3},     // "سلام": lam and alef join into one
        {"\U0001F3C3\u200D\u2640\uFE0F", 1}, // "🏃‍♀️"
        {"Ann \u0633\u0644\u0627\u0645", 7}, // mixed: 4 + 3
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(fonts.GlyphCount(testCase.text, false), testCase.glyphs) << testCase.text;
    }
}

TEST_F(FontSetTest, ControlCharactersAreDrawnAsTheLogWritesThem) {
    // A tab, a bell, a line feed and a C1 control of a name from the wire:
    // each drawn as its visible escape, one glyph per character of it.
    for (const char* name : {"Ann\tBen", "Ann\x07", "a\nb", "\xC2\x85x"}) {
        const std::string escaped = Support::LogText::Escaped(name);
        EXPECT_NE(escaped, name);
        EXPECT_EQ(fonts.GlyphCount(name, false), escaped.size()) << escaped;
    }
}

} // namespace
} // namespace Engine::Desktop
