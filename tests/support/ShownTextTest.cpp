/*
 * Checks that ShownText turns any text of the table into one bounded line.
 */
#include "support/ShownText.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShownTextTest, OneSafeLineOfAtMostTheGivenLength) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    // Each control character becomes one space, so "\r\n" gives two. The ellipsis comes on top of
    // the limit: "abcdef" with limit 4 shows four letters and then the ellipsis.
    const Case cases[] = {
        {"plain", "the group has no name", 80, "the group has no name"},
        {"line breaks and escapes", "a\r\nb\x1b[2Jc\x7f", 80, "a  b [2Jc "},
        {"cut with an ellipsis", "abcdef", 4, "abcd\u2026"},
        {"characters, not bytes", "\u0141\u00f3d\u017a!", 4, "\u0141\u00f3d\u017a\u2026"},
        {"malformed bytes",
         "a\xff"
         "b",
         80, "a\uFFFDb"},
        {"empty", "", 10, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Support::ShownText(c.text, c.limit), c.shown) << c.name;
    }
}
