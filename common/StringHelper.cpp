/*
 * Walks UTF-8 text one code point at a time to change case, split or join words and drop
 * characters, and turns numbers into short counts, clock texts and English words. A shared loop
 * hands over each decoded character with its original bytes, so ill-formed input can be copied as
 * it came. Clock texts take their whole part from float arithmetic but their fraction from the
 * printed decimal digits of the value. No state is kept here; the decimal separator source is
 * handed to the packet library.
 */
#include "common/StringHelper.h"

#include "engine/Culture.h"
#include "protocol/io/NumberText.h"
#include "support/Portable.h"
#include "support/Utf8.h"

#include <utf8proc.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace Common {

namespace {

using Support::Utf8::DecodedCharacter;

// Calls `visit(character, bytes)` for each code point of `text`, where `bytes`
// are the character's own bytes (one ill-formed subpart for invalid input).
template <class Visitor>
void ForEachCharacter(std::string_view text, Visitor&& visit) {
    // Progress depends on DecodeFirst reporting a Length of at least 1 for non-empty text; a
    // Length of 0 would loop forever.
    while (!text.empty()) {
        const DecodedCharacter character = Support::Utf8::DecodeFirst(text);
        visit(character, text.substr(0, character.Length));
        text.remove_prefix(character.Length);
    }
}

// Validity is tested first, so the code point of an ill-formed character never reaches utf8proc.
// Title-case letters have a category of their own and do not count.
bool IsUpperLetter(const DecodedCharacter& character) {
    return character.IsValid &&
           utf8proc_category(static_cast<utf8proc_int32_t>(character.CodePoint)) ==
               UTF8PROC_CATEGORY_LU;
}

// Only category Nd counts, so superscripts, fractions and Roman numeral characters are not digits
// here.
bool IsDecimalDigit(const DecodedCharacter& character) {
    return character.IsValid &&
           utf8proc_category(static_cast<utf8proc_int32_t>(character.CodePoint)) ==
               UTF8PROC_CATEGORY_ND;
}

enum class CaseMapping { Upper, Lower };

// utf8proc maps the sharp s to the capital sharp s, which the simple Unicode
// mapping does not: the letter has no single upper-case form and stays.
constexpr char32_t SHARP_S = 0xDF;

char32_t Mapped(char32_t codePoint, CaseMapping mapping) {
    if (mapping == CaseMapping::Upper && codePoint == SHARP_S) {
        return codePoint;
    }
    const auto point = static_cast<utf8proc_int32_t>(codePoint);
    return static_cast<char32_t>(mapping == CaseMapping::Upper ? utf8proc_toupper(point)
                                                               : utf8proc_tolower(point));
}

void AppendMapped(std::string& out, const DecodedCharacter& character, std::string_view bytes,
                  CaseMapping mapping) {
    if (!character.IsValid) {
        out.append(bytes);
        return;
    }
    Support::Utf8::AppendCodePoint(out, Mapped(character.CodePoint, mapping));
}

std::string MapAll(std::string_view text, CaseMapping mapping) {
    std::string result;
    // Only a starting size: a mapped character can differ in byte length, as the two-byte "ı"
    // becomes the one-byte "I".
    result.reserve(text.size());
    ForEachCharacter(text, [&](const DecodedCharacter& character, std::string_view bytes) {
        AppendMapped(result, character, bytes, mapping);
    });
    return result;
}

std::string ToLower(std::string_view text) {
    return MapAll(text, CaseMapping::Lower);
}

// Integer text with at least `minDigits` digits, zero-filled after the sign.
std::string FormatInteger(std::int64_t value, int minDigits) {
    const bool isNegative = value < 0;
    // Negating in unsigned arithmetic is defined even for the smallest 64-bit value, whose signed
    // negation would overflow.
    const std::uint64_t magnitude =
        isNegative ? 0U - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    // The sign is not counted as a digit: -5 with minDigits 2 gives "-05". Longer numbers are
    // never cut.
    if (static_cast<int>(digits.size()) < minDigits) {
        digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    }
    return isNegative ? "-" + digits : digits;
}

// Floor into the 32-bit range; values outside it saturate.
std::int64_t FloorToInt(float value) {
    const float floored = std::floor(value);
    // The bound is 2^31 because the largest 32-bit integer, 2^31 - 1, has no exact float. NaN
    // would pass both tests and reach the cast, so callers must exclude it.
    if (floored >= 2147483648.0F) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (floored < -2147483648.0F) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int64_t>(floored);
}

// The result fits 64 bits up to exponent 19; FractionDigits keeps its calls at 18 or below.
std::uint64_t PowerOfTen(int exponent) {
    std::uint64_t result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= 10U;
    }
    return result;
}

// ⌊frac(x) × 10^decimals⌋, where x is `value` rounded to 7 significant decimal
// digits (the decimal that a single-precision value stands for). Done on the
// decimal digits so that 59.999 keeps .99 and 7.05 keeps .0.
std::uint64_t FractionDigits(float value, int decimals) {
    constexpr int SIGNIFICANT_DIGITS = 7;
    // "d.dddddde±XX"; to_chars ignores the locale and rounds exactly (ties to even).
    std::array<char, 32> buffer{};
    // One digit before the point plus six after it make the seven significant digits: 59.999
    // prints as "5.999900e+01".
    const auto [end, error] =
        Support::ToCharsScientific(buffer.data(), buffer.data() + buffer.size(),
                                   static_cast<double>(value), SIGNIFICANT_DIGITS - 1);
    if (error != std::errc{}) {
        throw std::invalid_argument("floatSeconds could not be converted to decimal");
    }
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));

    bool isNegative = false;
    std::uint64_t mantissa = 0; // the 7 digits as an integer
    std::size_t position = 0;
    if (text[position] == '-') {
        isNegative = true;
        ++position;
    }
    // Skipping the point turns "5.999900" into the integer 5999900; the loop stops at the 'e',
    // from where the exponent is read.
    for (; position < text.size() && text[position] != 'e'; ++position) {
        if (text[position] != '.') {
            mantissa = mantissa * 10U + static_cast<std::uint64_t>(text[position] - '0');
        }
    }
    int exponent = 0;
    const char* exponentStart = text.data() + position + 1;
    // std::from_chars accepts a minus sign but not a plus sign, so the plus has to be skipped.
    if (*exponentStart == '+') {
        ++exponentStart;
    }
    std::from_chars(exponentStart, text.data() + text.size(), exponent);

    // value = mantissa × 10^(exponent − 6); the fraction has `fractionDigits` digits.
    const int fractionDigits = SIGNIFICANT_DIGITS - 1 - exponent;
    // From exponent 6 on, all seven digits lie before the decimal point and no fraction is left.
    if (fractionDigits <= 0) {
        return 0;
    }
    // For 59.999 the exponent 1 gives five fraction digits, and 5999900 % 100000 leaves 99900.
    // With seven or more the value is below 1 in size and the whole mantissa is fraction; this
    // also avoids a power that would overflow for tiny values.
    const std::uint64_t remainder =
        fractionDigits >= SIGNIFICANT_DIGITS ? mantissa : mantissa % PowerOfTen(fractionDigits);
    // This must come before the negative branch: there a remainder of 0 would yield `scale`
    // itself, one digit too many, for a value such as -3.
    if (remainder == 0) {
        return 0;
    }
    const std::uint64_t scale = PowerOfTen(decimals);
    // remainder × scale < 10^16, so a divisor above 10^18 leaves nothing.
    constexpr int MAX_DIVISOR_DIGITS = 18;
    if (!isNegative) {
        if (fractionDigits > MAX_DIVISOR_DIGITS) {
            return 0;
        }
        // Integer division cuts the digits: 99900 * 100 / 100000 gives 99 for 59.999 with two
        // decimals.
        return remainder * scale / PowerOfTen(fractionDigits);
    }
    // The fraction of a negative value is 1 − remainder / 10^fractionDigits.
    if (fractionDigits > MAX_DIVISOR_DIGITS) {
        // The fraction lies just below 1, which cuts to all nines, such as 99 for two decimals.
        return scale - 1;
    }
    const std::uint64_t divisor = PowerOfTen(fractionDigits);
    // Rounding the subtracted part up cuts the result down. For -1.25 with one decimal, 250000 *
    // 10 / 1000000 rounds up to 3, and 10 - 3 gives 7, the cut form of .75.
    return scale - (remainder * scale + divisor - 1) / divisor;
}

constexpr std::array<const char*, 20> UNITS{
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};

// Indexed by the tens digit. Numbers below 20 are taken from UNITS, so the first two entries only
// keep the index aligned.
constexpr std::array<const char*, 10> TENS{"zero",  "ten",   "twenty",  "thirty", "forty",
                                           "fifty", "sixty", "seventy", "eighty", "ninety"};

// On 64 bits so that the negation of the smallest 32-bit value exists.
std::string NumberToWordsWide(std::int64_t number) {
    if (number == 0) {
        return "zero";
    }
    if (number < 0) {
        return "minus " + NumberToWordsWide(-number);
    }
    std::string words;
    // The quotient is spelled by the same function and may itself exceed a thousand: 2147 million
    // becomes "two thousand one hundred and forty-seven million".
    if (number >= 1'000'000) {
        words += NumberToWordsWide(number / 1'000'000) + " million ";
        number %= 1'000'000;
    }
    if (number >= 1'000) {
        words += NumberToWordsWide(number / 1'000) + " thousand ";
        number %= 1'000;
    }
    if (number >= 100) {
        words += NumberToWordsWide(number / 100) + " hundred ";
        number %= 100;
    }
    if (number == 0) {
        return words;
    }
    // "and" joins the part below 100 to whatever larger part came before: 1005 gives "one thousand
    // and five".
    if (!words.empty()) {
        words += "and ";
    }
    if (number < 20) {
        return words + UNITS[static_cast<std::size_t>(number)];
    }
    words += TENS[static_cast<std::size_t>(number / 10)];
    if (number % 10 != 0) {
        words += "-";
        words += UNITS[static_cast<std::size_t>(number % 10)];
    }
    return words;
}

} // namespace

std::optional<std::string> StringHelper::PascalToLowerDash(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    std::vector<std::string> words;
    std::string currentWord;
    ForEachCharacter(*text, [&](const DecodedCharacter& character, std::string_view bytes) {
        // The check for an empty word keeps a leading capital from producing an empty first word
        // and thus a leading dash.
        if (!currentWord.empty() && IsUpperLetter(character)) {
            words.push_back(std::move(currentWord));
            currentWord.clear();
        }
        currentWord.append(bytes);
    });
    if (!currentWord.empty()) {
        words.push_back(std::move(currentWord));
    }
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            joined += '-';
        }
        joined += words[i];
    }
    // Lower-casing waits until the end because the split depends on the capitals. Dashes already
    // in the text stay, so "A-B" gives "a--b".
    return ToLower(joined);
}

std::optional<std::string> StringHelper::LowerDashToPascal(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    std::string result;
    std::string_view rest = *text;
    while (true) {
        const std::size_t dash = rest.find('-');
        // Without a further dash, `dash` is npos and substr takes all that is left. Text made only
        // of dashes ends as an empty string, not nullopt.
        const std::string_view part = rest.substr(0, dash);
        if (!part.empty()) {
            const DecodedCharacter first = Support::Utf8::DecodeFirst(part);
            AppendMapped(result, first, part.substr(0, first.Length), CaseMapping::Upper);
            // The tail of each part is lowered too, so inner capitals are lost: "fooBAR" gives
            // "Foobar".
            result += ToLower(part.substr(first.Length));
        }
        if (dash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dash + 1);
    }
    return result;
}

std::string StringHelper::ToUpper(std::string_view text) {
    return MapAll(text, CaseMapping::Upper);
}

std::optional<std::string>
StringHelper::CapitalizeFirstChar(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const std::string_view view = *text;
    const DecodedCharacter first = Support::Utf8::DecodeFirst(view);
    std::string result;
    result.reserve(view.size());
    AppendMapped(result, first, view.substr(0, first.Length), CaseMapping::Upper);
    result.append(view.substr(first.Length));
    return result;
}

std::string StringHelper::AddSpaceBetweenUpperChars(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 2);
    ForEachCharacter(text, [&](const DecodedCharacter& character, std::string_view bytes) {
        // A non-empty result means this is not the first character. Spaces already present are not
        // checked, so "Hello World" gets a second one.
        if (!result.empty() && IsUpperLetter(character)) {
            result += ' ';
        }
        result.append(bytes);
    });
    return result;
}

std::string StringHelper::AbbreviateInt(std::int32_t value) {
    // Larger limits are tested first. 12999 gives "12K", 999999 gives "999K" and 9999 stays as it
    // is; negative values fail both tests.
    if (value >= 1'000'000) {
        return std::to_string(value / 1'000'000) + "M";
    }
    if (value >= 10'000) {
        return std::to_string(value / 1'000) + "K";
    }
    return std::to_string(value);
}

std::string StringHelper::GetTimerText(float floatSeconds, int decimals) {
    constexpr int MAX_DECIMALS = 9;
    // Both checks protect later steps: FloorToInt cannot take NaN, and FractionDigits relies on at
    // most nine decimals to keep its product within 64 bits.
    if (!std::isfinite(floatSeconds)) {
        throw std::invalid_argument("floatSeconds must be finite, got " +
                                    std::to_string(floatSeconds));
    }
    if (decimals > MAX_DECIMALS) {
        throw std::invalid_argument("decimals must be at most 9, got " + std::to_string(decimals));
    }

    // Single precision throughout, as the on-screen clocks have always been.
    const std::int64_t hours = FloorToInt(floatSeconds / 60.0F / 60.0F);
    // For 3725.5 there is 1 hour and 62 total minutes, so 2 minutes remain, then 5 seconds:
    // "01:02:05".
    const std::int64_t totalMinutes = FloorToInt(floatSeconds / 60.0F);
    const std::int64_t minutes = totalMinutes - 60 * hours;
    const std::int64_t seconds = FloorToInt(floatSeconds - static_cast<float>(60 * minutes) -
                                            static_cast<float>(3600 * hours));

    std::string text = FormatInteger(minutes, 2) + ":" + FormatInteger(seconds, 2);
    if (hours >= 1) {
        text = FormatInteger(hours, 2) + ":" + text;
    }
    if (decimals <= 0) {
        return text;
    }
    const std::uint64_t fraction = FractionDigits(floatSeconds, decimals);
    // The zero fill keeps the place value: 7.05 with two decimals has the fraction 5, which must
    // appear as "05".
    return text + "." + FormatInteger(static_cast<std::int64_t>(fraction), decimals);
}

std::string StringHelper::RemoveNumbers(std::string_view input) {
    std::string result;
    result.reserve(input.size());
    ForEachCharacter(input, [&](const DecodedCharacter& character, std::string_view bytes) {
        // Only the ASCII hyphen is dropped; other dashes and the mathematical minus sign stay.
        // "Level-12b" gives "Levelb".
        const bool isDash = character.IsValid && character.CodePoint == U'-';
        if (!isDash && !IsDecimalDigit(character)) {
            result.append(bytes);
        }
    });
    return result;
}

std::string StringHelper::NumberToWords(std::int32_t number) {
    return NumberToWordsWide(number);
}

void StringHelper::UseCultureForValueTexts() {
    // The lambda looks up the culture whenever it is called instead of capturing today's
    // separator, so a later culture change takes effect.
    NorvanePacketLibrary::IO::SetDisplayDecimalSeparatorSource(
        [] { return Engine::Culture::Current().DecimalSeparator; });
}

} // namespace Common
