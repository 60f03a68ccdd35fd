/*
 * Turns numbers and dates into text, and text back into numbers, by the decimal separator and date
 * pattern of a culture. A locale name is reduced to language and territory and looked up in a
 * fixed table; the result chosen for the process sits in one slot that fills itself from the
 * environment on first use. Formatting a float goes through its exact decimal digits, or through a
 * scaled integer where that is exact too, so halves round on the true value and not on an
 * approximation. Parsing works the other way, rewriting the text with a "." before handing it to
 * the number reader.
 */
#include "engine/Culture.h"

#include "support/Portable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace Engine {

namespace {

struct CultureEntry {
    std::string_view name; // language-TERRITORY; the first entry of a language is its main culture
    std::string_view decimalSeparator;
    std::string_view shortDatePattern;
};

// Both searches in FromLocaleName run from front to back, so the order of rows matters: "pt" alone
// gives pt-PT because it stands before pt-BR. The array size must equal the number of rows; a
// spare entry would have an empty name, match an empty locale and hand out an empty separator.
constexpr std::array<CultureEntry, 32> CULTURES{{
    {"en-US", ".", "M/d/yyyy"},   {"en-GB", ".", "dd/MM/yyyy"}, {"en-AU", ".", "d/MM/yyyy"},
    {"en-CA", ".", "yyyy-MM-dd"}, {"en-IE", ".", "dd/MM/yyyy"}, {"en-IN", ".", "dd-MM-yyyy"},
    {"en-NZ", ".", "d/MM/yyyy"},  {"en-ZA", ".", "yyyy/MM/dd"}, {"de-DE", ",", "dd.MM.yyyy"},
    {"de-AT", ",", "dd.MM.yyyy"}, {"de-CH", ".", "dd.MM.yyyy"}, {"fr-FR", ",", "dd/MM/yyyy"},
    {"fr-CA", ",", "yyyy-MM-dd"}, {"fr-CH", ".", "dd.MM.yyyy"}, {"es-ES", ",", "dd/MM/yyyy"},
    {"es-MX", ".", "dd/MM/yyyy"}, {"it-IT", ",", "dd/MM/yyyy"}, {"nl-NL", ",", "d-M-yyyy"},
    {"nl-BE", ",", "d/MM/yyyy"},  {"pt-PT", ",", "dd/MM/yyyy"}, {"pt-BR", ",", "dd/MM/yyyy"},
    {"sv-SE", ",", "yyyy-MM-dd"}, {"da-DK", ",", "dd-MM-yyyy"}, {"nb-NO", ",", "dd.MM.yyyy"},
    {"fi-FI", ",", "d.M.yyyy"},   {"pl-PL", ",", "dd.MM.yyyy"}, {"cs-CZ", ",", "dd.MM.yyyy"},
    {"ru-RU", ",", "dd.MM.yyyy"}, {"tr-TR", ",", "dd.MM.yyyy"}, {"ja-JP", ".", "yyyy/MM/dd"},
    {"zh-CN", ".", "yyyy/M/d"},   {"ko-KR", ".", "yyyy-MM-dd"},
}};

Culture FromEntry(const CultureEntry& entry) {
    return Culture{std::string(entry.name), std::string(entry.decimalSeparator),
                   std::string(entry.shortDatePattern)};
}

// Empty means that no culture has been chosen yet. Being local to the function, the slot is built
// on first call, so it is ready even for code that runs during static initialisation.
std::optional<Culture>& CurrentSlot() {
    static std::optional<Culture> current;
    return current;
}

// The view points into the environment's own storage, so use it before the environment changes. A
// variable set to an empty string counts as unset and the next name is tried.
std::string_view FirstSetVariable(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

// ASCII only and independent of the C locale, unlike std::tolower, so that table lookups give the
// same result under every locale setting.
char ToLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char ToUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Decimal digits in place: the numbers of every frame's texts are formatted
// without touching the heap. Room for a float's exact expansion as to_chars
// writes it (121 digits) and the carry of a rounding.
class DigitBuffer {
public:
    static constexpr std::size_t CAPACITY = 128;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    char& operator[](std::size_t index) { return buffer[index]; }
    char operator[](std::size_t index) const { return buffer[index]; }
    std::string_view view() const { return {buffer.data(), count}; }

    // A digit beyond the capacity is dropped without notice.
    void push_back(char digit) {
        if (count < CAPACITY) {
            buffer[count++] = digit;
        }
    }
    // Shortens only.
    void truncate(std::size_t length) { count = std::min(count, length); }
    // Shifts the digits one place right, from the back because source and target overlap. A full
    // buffer loses its last digit; RoundToDigits truncates first, so there is always room there.
    void prepend(char digit) {
        const std::size_t kept = std::min(count, CAPACITY - 1);
        std::copy_backward(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(kept),
                           buffer.begin() + static_cast<std::ptrdiff_t>(kept + 1));
        buffer[0] = digit;
        count = kept + 1;
    }
    // A buffer of zeros alone becomes empty, which is how DecimalDigits represents zero.
    void TrimTrailingZeros() {
        const std::size_t last = view().find_last_not_of('0');
        count = last == std::string_view::npos ? 0 : last + 1;
    }

private:
    std::array<char, CAPACITY> buffer{};
    std::size_t count{0};
};

// A decimal value as digits without leading or trailing zeros: the value is
// 0.<digits> × 10^pointPosition; no digits stands for zero.
struct DecimalDigits {
    // 12.5 is "125" with pointPosition 2; 0.03125 is "3125" with pointPosition -1.
    DigitBuffer digits;
    int pointPosition{0};
};

// The exact decimal expansion of a finite float's magnitude.
DecimalDigits ExactDigits(float value) {
    // A float's exact expansion has at most 112 significant digits.
    char buffer[160];
    // 120 decimals plus the leading digit exceed the 112 that a float can need, so nothing is
    // rounded here. The 121 digits, the point and the exponent fit the 160 characters.
    const auto result = Support::ToCharsScientific(buffer, buffer + sizeof buffer,
                                                   std::fabs(static_cast<double>(value)), 120);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t exponentAt = text.find('e');
    DecimalDigits decimal;
    for (char c : text.substr(0, exponentAt)) {
        if (c != '.') {
            decimal.digits.push_back(c);
        }
    }
    int exponent = 0;
    const std::string_view exponentText = text.substr(exponentAt + 1);
    // std::from_chars accepts a leading '-' but not a '+', so the plus sign is stepped over.
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    // The scientific form is d.ddd × 10^e, while this type counts from 0.dddd, hence one more:
    // 12.5 is written 1.25e+01 and gets pointPosition 2.
    decimal.pointPosition = exponent + 1;
    decimal.digits.TrimTrailingZeros();
    if (decimal.digits.empty()) {
        decimal.pointPosition = 0;
    }
    return decimal;
}

// Keeps the first `keep` digits, rounding halves away from zero (the digits
// are exact, so a '5' followed by anything is at least a half).
void RoundToDigits(DecimalDigits& decimal, int keep) {
    // The value is then less than a tenth of the last place kept, so it rounds to zero. With keep
    // at 0 the first digit still decides, and rounding up leaves a single '1' one place higher.
    if (keep < 0) {
        decimal = {};
        return;
    }
    if (static_cast<std::size_t>(keep) >= decimal.digits.size()) {
        return;
    }
    const bool isRoundingUp = decimal.digits[static_cast<std::size_t>(keep)] >= '5';
    decimal.digits.truncate(static_cast<std::size_t>(keep));
    if (isRoundingUp) {
        // Carries through trailing nines. "9995" with pointPosition 4, cut to 3 digits, becomes
        // "000", then "1000" with pointPosition 5, and is trimmed to "1": 10000.
        int i = keep - 1;
        while (i >= 0 && decimal.digits[static_cast<std::size_t>(i)] == '9') {
            decimal.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            decimal.digits.prepend('1');
            ++decimal.pointPosition;
        } else {
            ++decimal.digits[static_cast<std::size_t>(i)];
        }
    }
    decimal.digits.TrimTrailingZeros();
    if (decimal.digits.empty()) {
        decimal.pointPosition = 0;
    }
}

// |value| × 10^decimals rounded, halves away from zero, for up to 12
// decimals and results below 2^63; none otherwise. The product is exact in a
// double (a float's 24 significant bits and the 28 of 5^12 fit its 53), and
// std::round rounds halves away from zero, so this is what rounding the exact
// decimal expansion gives, without writing its digits out.
std::optional<std::uint64_t> ScaledAndRounded(float value, int decimals) {
    constexpr std::array<double, 13> POWERS_OF_TEN{1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                                   1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    if (decimals < 0 || static_cast<std::size_t>(decimals) >= POWERS_OF_TEN.size()) {
        return std::nullopt;
    }
    const double scaled = std::round(std::fabs(static_cast<double>(value)) *
                                     POWERS_OF_TEN[static_cast<std::size_t>(decimals)]);
    // The limit is 2^63, which keeps the conversion to an integer defined. The comparison is
    // negated so that a NaN is refused as well.
    if (!(scaled < 9223372036854775808.0)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(scaled);
}

// These texts are the same in every culture. Both float formatters ask here first, because
// ExactDigits relies on an exponent being present, which the text of an infinity or a NaN lacks.
std::optional<std::string> NonFiniteText(float value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0.0f ? "-Infinity" : "Infinity";
    }
    return std::nullopt;
}

// The width is a minimum; longer numbers are written in full. Zeros go in front of the whole text,
// a minus sign included, so pass non-negative numbers.
void AppendPadded(std::string& text, std::int64_t number, std::size_t width) {
    const std::string digits = std::to_string(number);
    if (digits.size() < width) {
        text.append(width - digits.size(), '0');
    }
    text += digits;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

const Culture& Culture::Invariant() {
    // The member defaults in the header are the invariant values.
    static const Culture invariant{};
    return invariant;
}

// The environment is read once and the result kept, so later changes to the variables show only
// after ResetCurrent. That call also destroys the object referred to, so don't hold the reference
// across it.
const Culture& Culture::Current() {
    std::optional<Culture>& current = CurrentSlot();
    if (!current) {
        current = FromEnvironment();
    }
    return *current;
}

void Culture::SetCurrent(Culture culture) {
    // An empty separator would run the integer and fraction digits together, showing 1.5 as "15".
    if (culture.DecimalSeparator.empty()) {
        culture.DecimalSeparator = ".";
    }
    CurrentSlot() = std::move(culture);
}

void Culture::ResetCurrent() {
    CurrentSlot().reset();
}

Culture Culture::FromEnvironment() {
    // Name and separator come from the numeric locale, and just the date pattern from the time
    // locale. With LANG=en_US.UTF-8 and LC_NUMERIC=de_DE.UTF-8 the result is named de-DE, uses ","
    // and writes dates as M/d/yyyy.
    Culture culture = FromLocaleName(FirstSetVariable({"LC_ALL", "LC_NUMERIC", "LANG"}));
    culture.ShortDatePattern =
        FromLocaleName(FirstSetVariable({"LC_ALL", "LC_TIME", "LANG"})).ShortDatePattern;
    return culture;
}

Culture Culture::FromLocaleName(std::string_view locale) {
    // language[_TERRITORY][.codeset][@modifier]
    locale = locale.substr(0, locale.find_first_of(".@"));
    // "de_DE.UTF-8" has become "de_DE" by now; it splits into the language "de" and the name
    // "de-DE", the table's spelling. Without a territory the name is the language alone.
    const std::size_t split = locale.find_first_of("_-");
    std::string language;
    for (char c : locale.substr(0, split)) {
        language.push_back(ToLower(c));
    }
    std::string name = language;
    if (split != std::string_view::npos) {
        name.push_back('-');
        for (char c : locale.substr(split + 1)) {
            name.push_back(ToUpper(c));
        }
    }
    // The exact name needs a full pass of its own before the language is tried, or fr-CA would
    // stop at fr-FR. "C" and an empty name match neither pass and end at the invariant culture.
    for (const CultureEntry& entry : CULTURES) {
        if (entry.name == name) {
            return FromEntry(entry);
        }
    }
    for (const CultureEntry& entry : CULTURES) {
        if (entry.name.substr(0, entry.name.find('-')) == language) {
            return FromEntry(entry);
        }
    }
    return Invariant();
}

std::string Culture::FormatNumber(float value) const {
    if (const auto text = NonFiniteText(value)) {
        return *text;
    }
    DecimalDigits decimal = ExactDigits(value);
    // Rounding comes before the choice of layout because a carry can raise the exponent. 12345678
    // becomes "1234568" with exponent 7 and so prints as 1.234568E+07.
    RoundToDigits(decimal, 7);
    // Returns before the sign is considered, so negative zero prints without one.
    if (decimal.digits.empty()) {
        return "0";
    }
    std::string text = value < 0.0f ? "-" : "";
    const std::string_view digits = decimal.digits.view();
    const int exponent = decimal.pointPosition - 1;
    if (exponent >= 7 || exponent <= -5) {
        text.push_back(digits.front());
        if (digits.size() > 1) {
            text += DecimalSeparator;
            text.append(digits, 1);
        }
        text += exponent < 0 ? "E-" : "E+";
        AppendPadded(text, std::abs(exponent), 2);
        return text;
    }
    // Values below 1 need the zeros between the point and the first digit, at most three here
    // since smaller exponents went to the scientific form. 0.03125 has pointPosition -1, so one
    // zero precedes "3125".
    if (decimal.pointPosition <= 0) {
        text += "0" + DecimalSeparator;
        text.append(static_cast<std::size_t>(-decimal.pointPosition), '0');
        text += digits;
        return text;
    }
    const auto integerDigits = static_cast<std::size_t>(decimal.pointPosition);
    // A whole number whose trailing zeros were trimmed gets them back: "12" with pointPosition 4
    // gives 1200.
    if (digits.size() <= integerDigits) {
        text += digits;
        text.append(integerDigits - digits.size(), '0');
        return text;
    }
    text.append(digits, 0, integerDigits);
    text += DecimalSeparator;
    text.append(digits, integerDigits);
    return text;
}

std::string Culture::FormatFixed(float value, int decimals) const {
    if (const auto text = NonFiniteText(value)) {
        return *text;
    }
    decimals = std::clamp(decimals, 0, 99);
    if (const auto scaled = ScaledAndRounded(value, decimals)) {
        // Room for the 12 zeros that 0.000000000001 needs before its digit and
        // for the 19 digits of the largest scaled value.
        std::array<char, 32> buffer{};
        // Thirteen places are left free in front for the zeros added below, and the 19 behind hold
        // the longest scaled value exactly.
        char* start = buffer.data() + 13;
        char* end = std::to_chars(start, buffer.data() + buffer.size(), *scaled).ptr;
        const auto fraction = static_cast<std::size_t>(decimals);
        // At least one integer digit: 0.05 at F1 is scaled to 1, shown "0.1".
        while (static_cast<std::size_t>(end - start) <= fraction) {
            *--start = '0';
        }
        const std::string_view digits(start, static_cast<std::size_t>(end - start));
        // The sign depends on the rounded result, so -0.04 with one decimal gives "0.0". The last
        // `fraction` digits are the decimals: 1.25 with one decimal is scaled to 13 and split into
        // "1" and "3".
        std::string text = value < 0.0f && *scaled != 0 ? "-" : "";
        text.append(digits.substr(0, digits.size() - fraction));
        if (decimals > 0) {
            text += DecimalSeparator;
            text.append(digits.substr(digits.size() - fraction));
        }
        return text;
    }
    // Reached with more than 12 decimals or a scaled value of 2^63 and above. The digits to keep
    // are those before the point plus the decimals asked for; a negative pointPosition lowers the
    // count by the leading zeros.
    DecimalDigits decimal = ExactDigits(value);
    RoundToDigits(decimal, decimal.pointPosition + decimals);
    std::string text = value < 0.0f && !decimal.digits.empty() ? "-" : "";
    const std::string_view digits = decimal.digits.view();
    // Digit i stands at decimal position pointPosition - 1 - i (0 = ones).
    auto digitAt = [&](int power) {
        // Positions outside the stored digits read as '0', which supplies both the zeros before
        // the first digit and the trimmed ones after the last. For 0.5 the digit '5' is at power
        // -1, while powers 0 and -2 give '0'.
        const int index = decimal.pointPosition - 1 - power;
        return index >= 0 && static_cast<std::size_t>(index) < digits.size()
                   ? digits[static_cast<std::size_t>(index)]
                   : '0';
    };
    // Starts at the ones place or higher, so a value below 1 still gets its leading 0.
    for (int power = std::max(decimal.pointPosition - 1, 0); power >= 0; --power) {
        text.push_back(digitAt(power));
    }
    if (decimals > 0) {
        text += DecimalSeparator;
        for (int power = -1; power >= -decimals; --power) {
            text.push_back(digitAt(power));
        }
    }
    return text;
}

std::string Culture::FormatInteger(std::int64_t value, int minimumDigits) {
    // Negated as unsigned because the magnitude of the smallest 64-bit value, 2^63, does not fit
    // the signed type.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string text = value < 0 ? "-" : "";
    // The width counts digits without the sign, so -7 at width 2 becomes -07.
    const auto width = static_cast<std::size_t>(std::clamp(minimumDigits, 0, 99));
    if (digits.size() < width) {
        text.append(width - digits.size(), '0');
    }
    return text + digits;
}

std::string Culture::FormatShortDate(const Support::DateTime& date) const {
    std::string text;
    const std::string_view pattern = ShortDatePattern;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Counts the run of equal characters, which selects the form: on 5 March 2024 "d.M.yyyy"
        // gives 5.3.2024 and "dd/MM/yyyy" gives 05/03/2024.
        std::size_t count = 1;
        while (i + count < pattern.size() && pattern[i + count] == c) {
            ++count;
        }
        if (c == 'd' && count <= 2) {
            AppendPadded(text, date.Day(), count);
        } else if (c == 'M' && count <= 2) {
            AppendPadded(text, date.Month(), count);
        } else if (c == 'y') {
            if (count <= 2) {
                // One or two letters show the year within its century: 2007 is "7" for y and "07"
                // for yy.
                AppendPadded(text, date.Year() % 100, count);
            } else {
                AppendPadded(text, date.Year(), count);
            }
        } else {
            // Separators are copied as they stand, and so are runs of three or more 'd' or 'M',
            // for which there are no day or month names.
            text.append(pattern.substr(i, count));
        }
        i += count;
    }
    return text;
}

std::optional<std::int64_t> Culture::ParseInteger(std::string_view text) {
    text = TrimBlanks(text);
    // std::from_chars takes no '+', so one is removed. "+-5" keeps its plus and therefore fails
    // instead of being read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Stopping short of the end means trailing characters, as in "12a"; a value beyond 64 bits is
    // reported through the error.
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> Culture::ParseFloat(std::string_view text) const {
    text = TrimBlanks(text);
    // Rewritten into the one form that from_chars reads: -I.FeX.
    std::string normal;
    std::size_t at = 0;
    bool isNegative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        isNegative = text[at] == '-';
        ++at;
    }
    std::string integerDigits;
    while (at < text.size() && IsDigit(text[at])) {
        integerDigits.push_back(text[at++]);
    }
    std::string fractionDigits;
    std::string_view separator = DecimalSeparator;
    // The field is public, so it can be empty without having passed through SetCurrent.
    if (separator.empty()) {
        separator = ".";
    }
    // Compared as a whole string, since a separator may take more than one byte.
    if (text.substr(at, separator.size()) == separator) {
        at += separator.size();
        while (at < text.size() && IsDigit(text[at])) {
            fractionDigits.push_back(text[at++]);
        }
    }
    // Refuses a lone sign or separator, while ",5" and "5," pass under a comma culture.
    if (integerDigits.empty() && fractionDigits.empty()) {
        return std::nullopt;
    }
    bool isExponentNegative = false;
    std::string exponentDigits;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            isExponentNegative = text[at] == '-';
            ++at;
        }
        while (at < text.size() && IsDigit(text[at])) {
            exponentDigits.push_back(text[at++]);
        }
        if (exponentDigits.empty()) {
            return std::nullopt;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    // Both sides of the point get at least one digit: ",5e3" becomes "0.5e3". The sign stays out
    // of this text and is applied on return.
    normal = (integerDigits.empty() ? "0" : integerDigits) + "." +
             (fractionDigits.empty() ? "0" : fractionDigits);
    if (!exponentDigits.empty()) {
        normal += (isExponentNegative ? "e-" : "e") + exponentDigits;
    }
    // Straight to a float: rounding to a double first and then to a float can
    // land on the wrong neighbour.
    float number = 0.0F;
    const auto [end, error] =
        Support::FromChars(normal.data(), normal.data() + normal.size(), number);
    if (error == std::errc::result_out_of_range) {
        // Either too large or too small for a float; only the first is refused.
        // The decimal magnitude tells which.
        std::int64_t exponent = 0;
        for (char c : exponentDigits) {
            // The cap keeps an exponent of any length from overflowing; it lies far outside a
            // float's range, so the sign of the magnitude is still decided correctly for ordinary
            // digit counts.
            exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
        }
        exponent = isExponentNegative ? -exponent : exponent;
        // The magnitude is the power of ten in 0.d × 10^magnitude, with d starting at the first
        // non-zero digit. "1e50" gives 1 + 50 = 51 and is refused; "0.001e-50" gives -50 - 2 = -52
        // and becomes 0. A float's limits lie near 39 and -44, so the sign is enough to tell them
        // apart.
        const std::size_t firstInteger = integerDigits.find_first_not_of('0');
        const std::int64_t magnitude =
            firstInteger != std::string::npos
                ? static_cast<std::int64_t>(integerDigits.size() - firstInteger) + exponent
                : exponent - static_cast<std::int64_t>(fractionDigits.find_first_not_of('0'));
        if (magnitude > 0) {
            return std::nullopt;
        }
        number = 0.0F;
    } else if (error != std::errc{} || end != normal.data() + normal.size() || std::isinf(number)) {
        return std::nullopt;
    }
    // A negative number too small for a float comes back as negative zero, which FormatNumber
    // prints as "0".
    return isNegative ? -number : number;
}

} // namespace Engine
