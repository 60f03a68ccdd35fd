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

TEST_F(FontSetTest, OnADenseScreenTextIsDrawnFromTheBakeOfItsDevicePixelsAndKeepsItsWidth) {
    const float width = fonts.Width("Confirm the name", false, 14.0f);
    const struct {
        float scale;
        float pixelSize;
        float baked;
    } cases[] = {
        {1.0f, 14.0f, 14.0f}, {2.0f, 14.0f, 28.0f},
        {3.0f, 14.0f, 56.0f}, {3.0f, 28.0f, 80.0f}, // beyond the largest bake: the largest
        {0.5f, 14.0f, 14.0f},                       // never below the UI's own pixels
    };
    for (const auto& testCase : cases) {
        fonts.SetRasterScale(testCase.scale);
        EXPECT_EQ(fonts.BakedSize(testCase.pixelSize), testCase.baked)
            << testCase.scale << "x " << testCase.pixelSize;
        EXPECT_NEAR(fonts.Width("Confirm the name", false, 14.0f), width, width * 0.03f)
            << testCase.scale << "x";
    }
}

} // namespace
} // namespace Engine::Desktop
