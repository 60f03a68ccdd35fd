#pragma once

#include <string>
#include <string_view>

namespace Support::Utf8 {

// U+FFFD, the character that stands in for text that cannot be represented.
inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Returns valid UTF-8: every ill-formed sequence (including encoded surrogates
// and overlong forms) becomes one U+FFFD per maximal ill-formed subpart, as the
// Unicode standard recommends.
std::string Sanitize(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8.
bool IsValid(std::string_view bytes);

// UTF-16 to UTF-8. A surrogate pair becomes one 4-byte sequence; an unpaired
// surrogate becomes U+FFFD.
std::string FromUtf16(std::u16string_view text);

// UTF-8 to UTF-16, ill-formed sequences decoded as U+FFFD.
std::u16string ToUtf16(std::string_view bytes);

} // namespace Support::Utf8
