#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Common {

// Text formatting shared by the screens and the states. All functions are
// stateless and return new strings.
//
// Texts are UTF-8 and are walked by code point. "Upper-case letter" means the
// Unicode category Lu; case conversion is the simple one-to-one Unicode
// mapping. Ill-formed UTF-8 bytes are carried through unchanged and count as
// neither letters nor digits.
class StringHelper {
public:
    StringHelper() = delete;

    // "PascalCase" -> "pascal-case", "XMLReader" -> "x-m-l-reader".
    // Absent or empty text gives nullopt.
    static std::optional<std::string> PascalToLowerDash(const std::optional<std::string>& text);

    // "lower-dash" -> "LowerDash"; empty parts are skipped ("a--b" -> "AB").
    // Absent or empty text gives nullopt.
    static std::optional<std::string> LowerDashToPascal(const std::optional<std::string>& text);

    // The first character in upper case, the rest unchanged. Absent or empty
    // text gives nullopt.
    static std::optional<std::string> CapitalizeFirstChar(const std::optional<std::string>& text);

    // Every character in upper case: "#ab12" -> "#AB12", "straße" -> "STRAßE".
    static std::string ToUpper(std::string_view text);

    // A space before every upper-case letter but a leading one: "HelloWorld"
    // -> "Hello World".
    static std::string AddSpaceBetweenUpperChars(std::string_view text);

    // 10000 and above as thousands with "K", 1000000 and above as millions with
    // "M" (integer quotients, never rounded up); negative values unchanged.
    static std::string AbbreviateInt(std::int32_t value);

    // "MM:SS", or "HH:MM:SS" from one hour on, then "." and `decimals` digits of
    // the fraction, cut rather than rounded. Meant for non-negative seconds;
    // computed in single precision. Values beyond the 32-bit range of whole
    // hours or minutes saturate. Throws std::invalid_argument for a non-finite
    // `floatSeconds` or `decimals` above 9.
    static std::string GetTimerText(float floatSeconds, int decimals);

    // The input without decimal digits of any script and without "-".
    static std::string RemoveNumbers(std::string_view input);

    // English words: 21 -> "twenty-one", 101 -> "one hundred and one". Inner
    // results keep their trailing spaces, so 100 gives "one hundred " and
    // 100000 "one hundred  thousand ". The smallest 32-bit value, whose
    // negation does not fit, is spelled like every other negative value
    // ("minus two thousand one hundred and forty-seven million ...").
    static std::string NumberToWords(std::int32_t number);

    // From now on the wire value objects' display texts (Vector2::ToString)
    // take their decimal separator from Engine::Culture::Current(). Called
    // once at start-up, on the main loop.
    static void UseCultureForValueTexts();
};

} // namespace Common
