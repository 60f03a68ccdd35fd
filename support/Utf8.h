#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Support::Utf8 {

// U+FFFD, the character that stands in for text that cannot be represented.
inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// One step of decoding: the character at the start of the bytes, or U+FFFD
// for a maximal ill-formed subpart. `Length` is at least 1 for non-empty input.
struct DecodedCharacter {
    char32_t CodePoint{0};
    std::size_t Length{0};
    bool IsValid{false};
};

// Decodes the character at the start of `bytes` (strictly: no overlong forms,
// no encoded surrogates, nothing above U+10FFFF). A sequence cut off by the end
// of `bytes` is ill-formed. Empty input gives Length 0.
DecodedCharacter DecodeFirst(std::string_view bytes);

// The characters of the text, each ill-formed subpart counting as one.
std::size_t CountCharacters(std::string_view bytes);
// The byte length of the first `characters` characters (all of the text
// when it has fewer).
std::size_t PrefixBytes(std::string_view bytes, std::size_t characters);

// Appends the UTF-8 form of a scalar value; a surrogate or a value above
// U+10FFFF is appended as U+FFFD.
void AppendCodePoint(std::string& out, char32_t codePoint);

// Appends the UTF-16 form of a code point: one unit, or a surrogate pair above
// U+FFFF. The code point is not checked.
void AppendUtf16(std::u16string& out, char32_t codePoint);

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
