/*
 * Checks the two forms in which text is made fit for a log line: Escaped, and Quoted, which adds
 * apostrophes around the text and also escapes those inside it.
 */
#include "support/LogText.h"

#include <gtest/gtest.h>

namespace Support::LogText {
namespace {

TEST(LogTextTest, ControlCharactersAndBackslashesBecomeEscapesAndTheRestStays) {
    struct Case {
        std::string text;
        std::string escaped;
        std::string quoted;
    };
    // The explicit length 7 keeps the zero byte and what follows it. Some literals are split
    // because a hex escape takes in every hex digit after it, so "\x9B31m" would not end at 9B.
    const Case cases[] = {
        {"Ann", "Ann", "'Ann'"},
        {"", "", "''"},
        {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d", "'a\\x0Ab\\x0Dc\\x09d'"},
        {"\x1B[2J\x07", "\\x1B[2J\\x07", "'\\x1B[2J\\x07'"},
        {std::string("nul\0end", 7), "nul\\x00end", "'nul\\x00end'"},
        {"del\x7F", "del\\x7F", "'del\\x7F'"},
        {"back\\slash", "back\\x5Cslash", "'back\\x5Cslash'"},
        {"it's", "it's", "'it\\x27s'"},
        // C1 controls (CSI is U+009B) are escaped; other characters are not.
        {"\xC2\x9B"
         "31m",
         "\\xC2\\x9B31m", "'\\xC2\\x9B31m'"},
        // The range's first and last, and the first character after it.
        {"a\xC2\x80"
         "b\xC2\x9F"
         "c\xC2\xA0",
         "a\\xC2\\x80b\\xC2\\x9Fc\xC2\xA0", "'a\\xC2\\x80b\\xC2\\x9Fc\xC2\xA0'"},
        {"caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC", "caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC",
         "'caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC'"},
        {"cut \xC2", "cut \xC2", "'cut \xC2'"},
    };
    for (const Case& c : cases) {
        // The trace names the case by its escaped form, which keeps raw control characters out of
        // the test output.
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(Escaped(c.text), c.escaped);
        EXPECT_EQ(Quoted(c.text), c.quoted);
    }
}

} // namespace
} // namespace Support::LogText
