/*
 * Tests text helpers: conversion between naming styles, upper-casing, short numbers, timer texts,
 * removal of digits, numbers in words and culture-aware value texts. Most tests run a table of
 * inputs and expected results through one function and name the input when a case fails. Text is
 * UTF-8, so the tables include letters beyond ASCII and bytes that are not valid text. The last
 * test changes global settings and has to put them back.
 */
#include "common/StringHelper.h"

#include "engine/Culture.h"
#include "protocol/io/NumberText.h"
#include "protocol/objects/Vector2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using Common::StringHelper;

namespace {

using OptionalText = std::optional<std::string>;

// Both sides are optional because the functions tell no text from empty text: empty or absent
// input gives no result, while input made only of separators can give an empty one.
struct NameCase {
    OptionalText input;
    OptionalText expected;
};

TEST(StringHelperTest, PascalToLowerDash) {
    // A dash goes before every upper-case letter except at the start, so a run of capitals splits
    // letter by letter. Digits do not split: "Go2Town" breaks only at the second T.
    const std::vector<NameCase> cases{
        {"PascalCase", "pascal-case"},
        {"XMLReader", "x-m-l-reader"},
        {"lower", "lower"},
        {"Go2Town", "go2-town"},
        {"ÄpfelÜber", "äpfel-über"}, // upper-case letters beyond Latin-1 split and lower too
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(StringHelper::PascalToLowerDash(c.input), c.expected)
            << c.input.value_or("<none>");
    }
}

TEST(StringHelperTest, LowerDashToPascal) {
    // Empty parts between dashes add nothing, so "a--b" gives "AB". Within a part, letters after
    // the first are lowered: "HELLO" becomes "Hello".
    const std::vector<NameCase> cases{
        {"lower-dash", "LowerDash"},
        {"a--b", "AB"},
        {"-x-", "X"},
        {"HELLO-world", "HelloWorld"},
        {"élan-ÉTÉ", "ÉlanÉté"},
        {"---", ""}, // only separators: present but empty
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(StringHelper::LowerDashToPascal(c.input), c.expected)
            << c.input.value_or("<none>");
    }
}

TEST(StringHelperTest, CapitalizeFirstChar) {
    const std::vector<NameCase> cases{
        {"event run", "Event run"},
        {"Already", "Already"},
        {"éclair tOUR", "Éclair tOUR"}, // the rest stays as it was
        {"ßtraße", "ßtraße"},           // no single upper-case form
        {"1st", "1st"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(StringHelper::CapitalizeFirstChar(c.input), c.expected)
            << c.input.value_or("<none>");
    }
}

// The join screen's keys and the first letters above share this mapping.
TEST(StringHelperTest, ToUpperMapsEachCharacterByTheSimpleMapping) {
    // One character maps to one character, so ß stays, as its usual capital form is two letters.
    // The byte FF is never valid in UTF-8 and passes through. Its literal is split because the
    // following b would otherwise be read as another hex digit.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"#ab12", "#AB12"},
        {"äbc-ß1", "ÄBC-ß1"},
        {"ǆemal", "ǄEMAL"},
        {"ẞ", "ẞ"},
        {"", ""},
        {"a\xFF"
         "b",
         "A\xFF"
         "B"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(StringHelper::ToUpper(input), expected) << input;
    }
}

TEST(StringHelperTest, AddSpaceBetweenUpperChars) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"HelloWorld", "Hello World"}, {"ABC", "A B C"}, {"", ""}, {"lowerStart", "lower Start"},
        {"ÜberÄrger", "Über Ärger"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(StringHelper::AddSpaceBetweenUpperChars(input), expected) << input;
    }
}

TEST(StringHelperTest, IllFormedBytesPassThroughUnchanged) {
    // Split for the same reason: B is a hex digit too. The bad byte counts as an ordinary
    // character, so the capital after it still starts a new word.
    const std::string broken = "a\xFF"
                               "B";
    EXPECT_EQ(StringHelper::AddSpaceBetweenUpperChars(broken), "a\xFF B");
    EXPECT_EQ(StringHelper::PascalToLowerDash(broken), "a\xFF-b");
    // C3 opens a two-byte sequence that never ends; it must come back as it is, without a read
    // past the end.
    EXPECT_EQ(StringHelper::CapitalizeFirstChar(std::string("\xC3")), "\xC3");
    EXPECT_EQ(StringHelper::RemoveNumbers("\xFF"
                                          "1"),
              "\xFF");
}

TEST(StringHelperTest, AbbreviateInt) {
    // Abbreviation starts at 10,000, so 9,999 is written out, and the division cuts: 1,500,000
    // gives 1M and 999,999 gives 999K. Negative numbers are not shortened, whatever their size.
    const std::vector<std::pair<std::int32_t, std::string>> cases{
        {1'500'000, "1M"},
        {1'000'000, "1M"},
        {std::numeric_limits<std::int32_t>::max(), "2147M"},
        {10'000, "10K"},
        {999'999, "999K"},
        {9'999, "9999"},
        {0, "0"},
        {-20'000, "-20000"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(StringHelper::AbbreviateInt(value), expected) << value;
    }
}

struct TimerCase {
    float seconds;
    int decimals;
    std::string expected;
};

TEST(StringHelperTest, GetTimerText) {
    // Hours appear only from 3,600 s on: 3,725 = 1 x 3,600 + 2 x 60 + 5 gives 01:02:05. Each part
    // has at least two digits, and hours may grow beyond that. A negative number of decimals
    // counts as none. Digits are cut from the decimal form of the float, since cutting
    // 125.09999847 directly would show .09 instead of .10.
    const std::vector<TimerCase> cases{
        {0.0F, 0, "00:00"},
        {65.4F, 0, "01:05"},
        {3725.0F, 0, "01:02:05"},
        {36000.0F, 0, "10:00:00"},
        {3599.9F, 0, "59:59"},
        {3600.0F, 0, "01:00:00"},
        {360000.0F, 0, "100:00:00"},
        {125.5F, 2, "02:05.50"},
        {59.999F, 2, "00:59.99"}, // cut, not rounded
        {59.999F, 0, "00:59"},
        {7.05F, 1, "00:07.0"},   // 7.05 as a float is 7.0500002, as a decimal 7.050000
        {0.7F, 1, "00:00.7"},    // 0.69999999 in binary; its decimal is 0.7000000
        {125.1F, 2, "02:05.10"}, // 125.09999847 in binary
        {0.1F, 9, "00:00.100000000"},
        {0.5F, -1, "00:00"},
        {3725.25F, 3, "01:02:05.250"},
    };
    for (const TimerCase& c : cases) {
        EXPECT_EQ(StringHelper::GetTimerText(c.seconds, c.decimals), c.expected)
            << c.seconds << " with " << c.decimals << " decimals";
    }
}

TEST(StringHelperTest, GetTimerTextRejectsWhatItCannotShow) {
    EXPECT_THROW(StringHelper::GetTimerText(std::nanf(""), 0), std::invalid_argument);
    EXPECT_THROW(StringHelper::GetTimerText(std::numeric_limits<float>::infinity(), 2),
                 std::invalid_argument);
    // Nine decimals is the most accepted, as the table above shows; ten is refused.
    EXPECT_THROW(StringHelper::GetTimerText(1.0F, 10), std::invalid_argument);
    // Beyond the 32-bit range the parts saturate instead of overflowing.
    EXPECT_FALSE(StringHelper::GetTimerText(std::numeric_limits<float>::max(), 2).empty());
}

TEST(StringHelperTest, RemoveNumbers) {
    // Hyphens go together with the digits: "Level-12a" loses three characters. Decimal digits of
    // any script count, not just 0 to 9.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Level-12a", "Levela"},    {"", ""}, {"no digits", "no digits"},
        {"a\u0663b\u096Bc", "abc"}, // Arabic-Indic three, Devanagari five
        {"x\u2212y", "x\u2212y"},   // the minus sign is not a hyphen
        {"\u00B2", "\u00B2"},       // superscript two is not a decimal digit
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(StringHelper::RemoveNumbers(input), expected) << input;
    }
}

TEST(StringHelperTest, NumberToWords) {
    // Millions, thousands and the rest are worded in turn, and the count of millions is a number
    // in words itself: 2,147 million becomes "two thousand one hundred and forty-seven million".
    // The smallest value matters because its magnitude, 2,147,483,648, does not fit in 32 signed
    // bits.
    const std::vector<std::pair<std::int32_t, std::string>> cases{
        {0, "zero"},
        {7, "seven"},
        {19, "nineteen"},
        {20, "twenty"},
        {21, "twenty-one"},
        {90, "ninety"},
        {101, "one hundred and one"},
        {100, "one hundred "},
        {1'001, "one thousand and one"},
        {1'100, "one thousand one hundred "},
        {100'000, "one hundred  thousand "},
        {1'000'005, "one million and five"},
        {1'234'567,
         "one million two hundred and thirty-four thousand five hundred and sixty-seven"},
        {-42, "minus forty-two"},
        {std::numeric_limits<std::int32_t>::max(),
         "two thousand one hundred and forty-seven million four hundred and eighty-three "
         "thousand six hundred and forty-seven"},
        {std::numeric_limits<std::int32_t>::min(),
         "minus two thousand one hundred and forty-seven million four hundred and eighty-three "
         "thousand six hundred and forty-eight"},
    };
    for (const auto& [number, expected] : cases) {
        EXPECT_EQ(StringHelper::NumberToWords(number), expected) << number;
    }
}

TEST(StringHelperTest, ValueTextsFollowTheProgramsCulture) {
    // Connects value texts to the current culture once; the two culture changes below then take
    // effect without another call.
    StringHelper::UseCultureForValueTexts();
    Engine::Culture::SetCurrent(Engine::Culture::FromLocaleName("de_DE.UTF-8"));
    // German writes a decimal comma. The semicolon between the parts stays the same in both
    // cultures, which keeps the numbers apart.
    EXPECT_EQ((NorvanePacketLibrary::Packets::Objects::Vector2{1.5F, -0.1F}.ToString()),
              "Vector2(1,5;-0,1)");
    Engine::Culture::SetCurrent(Engine::Culture::Invariant());
    EXPECT_EQ((NorvanePacketLibrary::Packets::Objects::Vector2{1.5F, -0.1F}.ToString()),
              "Vector2(1.5;-0.1)");
    // Both settings are global, so they are undone here for later tests. The checks above do not
    // abort on failure, so these lines are still reached.
    NorvanePacketLibrary::IO::SetDisplayDecimalSeparatorSource(nullptr);
    Engine::Culture::ResetCurrent();
}

} // namespace
