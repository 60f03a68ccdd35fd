#pragma once

#include <string>
#include <string_view>

namespace Support::LogText {

// Text for a line of a log that a person reads in a terminal, where text from
// outside (a server's message, a player's name) must not forge or break
// lines nor steer the terminal: control characters (C0, DEL and the C1 range
// U+0080 … U+009F) and the backslash become \xNN escapes of their bytes.
// Everything else, other UTF-8 included, is kept.
std::string Escaped(std::string_view text);

// Escaped, with the apostrophe escaped as well and the whole in apostrophes:
// 'Ann\x0A[info] forged'.
std::string Quoted(std::string_view text);

} // namespace Support::LogText
