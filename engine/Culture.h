#pragma once

#include "support/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// How the device writes numbers and dates. The device's culture comes from
// the locale variables of the environment; the invariant culture is the
// culture-independent form ("." and MM/dd/yyyy) used for stored and signed
// values. Whoever formats for the screen, and the value objects' display
// texts, go through a Culture, never through the C library's locale (which
// the client sets from the environment for the C library's own use, so it
// can differ from the culture in use). Main loop only.
class Culture {
public:
    std::string Name;                  // "de-DE"; empty for the invariant culture
    std::string DecimalSeparator{"."}; // never empty
    std::string ShortDatePattern{
        "MM/dd/yyyy"}; // d, dd, M, MM, y, yy, yyyy; other characters as written

    static const Culture& Invariant();
    // The device's culture, read from the environment on first use unless set.
    static const Culture& Current();
    static void SetCurrent(Culture culture);
    // Forgets a culture set by SetCurrent; the next Current() reads the environment.
    static void ResetCurrent();

    // Numbers from LC_ALL, else LC_NUMERIC, else LANG; the date form from
    // LC_ALL, else LC_TIME, else LANG (the first that is set and not empty).
    static Culture FromEnvironment();
    // A POSIX locale name ("de_DE.UTF-8", "en_GB", "fr_FR@euro"; "de-DE" is
    // taken too). A territory missing from the table falls back to the
    // language's main culture; unknown languages, "C" and "POSIX" give the
    // invariant culture.
    static Culture FromLocaleName(std::string_view locale);

    // The general format: at most 7 significant digits, halves away from
    // zero, no trailing zeros; scientific notation ("1.234568E+07") for
    // exponents of 7 and above or -5 and below. NaN, "Infinity", "-Infinity";
    // negative zero prints as "0".
    std::string FormatNumber(float value) const;
    // Exactly `decimals` decimals (0 … 99), halves away from zero ("F1").
    // A value that rounds to zero has no minus sign.
    std::string FormatFixed(float value, int decimals) const;
    // At least `minimumDigits` digits, zero-filled on the left ("D2": 7 → 07,
    // -7 → -07, 123 → 123).
    static std::string FormatInteger(std::int64_t value, int minimumDigits);
    // The date's year, month and day as they stand (convert to local time first
    // where the screen wants local time), in ShortDatePattern.
    std::string FormatShortDate(const Support::DateTime& date) const;

    // A decimal number written with this culture's separator: optional blanks
    // around it, an optional sign, digits with at most one separator (digits
    // on at least one side of it), an optional exponent (e or E). No group
    // separators, no words for infinity or NaN. None when the text is not such
    // a number or lies beyond the range of a float; values too small for a
    // float give 0.
    std::optional<float> ParseFloat(std::string_view text) const;
    // A decimal integer: the same blanks around it as ParseFloat, an optional
    // sign, then digits alone. None when the text is not such a number or lies
    // beyond the 64-bit range.
    static std::optional<std::int64_t> ParseInteger(std::string_view text);
};

} // namespace Engine
