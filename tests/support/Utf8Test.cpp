/*
 * Checks the conversions between UTF-8 and UTF-16 and the repair of malformed input. Sanitize,
 * FromUtf16, ToUtf16 and DecodeFirst are held to the same rule: what cannot be decoded becomes
 * U+FFFD and the text after it is kept. The tables pair each input with its exact result, and
 * IsValid is checked against the outcome of Sanitize.
 */
#include "support/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace Utf8 = Support::Utf8;

namespace {

const std::string R{Utf8::REPLACEMENT_CHARACTER};

} // namespace

// One U+FFFD per maximal ill-formed subpart (Unicode 15, section 3.9).
TEST(Utf8Test, SanitizeReplacesEachMaximalSubpart) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // A lead byte followed by a byte it does not allow is replaced alone. F4 takes only 80 to 8F
    // next, so F4 90 80 80 gives four replacements, while F0 9F 98 is the start of a valid
    // sequence and gives one.
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}, // U+10FFFF
        {"\xC0\xAF", R + R},                      // overlong lead
        {"\xC1\xBF", R + R},
        {"\xE0\x80\x80", R + R + R},         // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},         // encoded surrogate
        {"\xF4\x90\x80\x80", R + R + R + R}, // above U+10FFFF
        {"\xF5\x80", R + R},
        {"\xFF", R},
        {"\x80", R},
        {"\xE1\x80"
         "A",
         R + "A"},           // cut off inside: one replacement for both
        {"\xF0\x9F\x98", R}, // cut off by the end
        {"\xC3(", R + "("},
        // The example of Unicode's table 3-8.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + R + R + R + "b" + R + "c" + R + R + "d"},
    };
    for (const Case& c : cases) {
        const std::string sanitized = Utf8::Sanitize(c.input);
        EXPECT_EQ(sanitized, c.expected) << testing::PrintToString(c.input);
        // Sanitize changes a text exactly when it is malformed, so an unchanged input must be a
        // valid one.
        EXPECT_EQ(Utf8::IsValid(c.input), c.input == c.expected);
        EXPECT_TRUE(Utf8::IsValid(sanitized));
    }
}

TEST(Utf8Test, FromUtf16JoinsPairsAndReplacesLoneSurrogates) {
    struct Case {
        std::u16string input;
        std::string expected;
    };
    // D83D and DE00 join to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. In reverse order neither has
    // its partner, so each is replaced.
    const Case cases[] = {
        {u"", ""},
        {u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string{char16_t{0xD83D}, char16_t{0xDE00}}, "\xF0\x9F\x98\x80"},
        {std::u16string{char16_t{0xD83D}, u'('}, R + "("},
        {std::u16string{char16_t{0xD83D}}, R},
        {std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}, R + R},
        {std::u16string{u'\0', u'x'}, std::string{"\0x", 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8::FromUtf16(c.input), c.expected);
    }
}

TEST(Utf8Test, ToUtf16DecodesPairsAndReplacement) {
    EXPECT_EQ(Utf8::ToUtf16("A\xC3\xA9"), u"A\u00E9");
    EXPECT_EQ(Utf8::ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(Utf8::ToUtf16("\xED\xA0\x80z"), u"\uFFFD\uFFFD\uFFFDz");
    // The literal is split because A is a hex digit and would extend \x80. The cut sequence
    // becomes one U+FFFD, which survives the way back.
    EXPECT_EQ(Utf8::FromUtf16(Utf8::ToUtf16("\xE1\x80"
                                            "A")),
              R + "A");
}

TEST(Utf8Test, DecodeFirstReportsLength) {
    // Length 0 marks the end of the text, so a caller that advances by Length has to stop there.
    EXPECT_EQ(Utf8::DecodeFirst("").Length, 0U);
    const auto euro = Utf8::DecodeFirst("\xE2\x82\xAC!");
    EXPECT_TRUE(euro.IsValid);
    EXPECT_EQ(euro.CodePoint, U'\u20AC');
    EXPECT_EQ(euro.Length, 3U);
    // The length covers both bytes of the cut sequence but not the '!', which is left for the next
    // decode.
    const auto broken = Utf8::DecodeFirst("\xE2\x82!");
    EXPECT_FALSE(broken.IsValid);
    EXPECT_EQ(broken.CodePoint, U'\uFFFD');
    EXPECT_EQ(broken.Length, 2U);
}
