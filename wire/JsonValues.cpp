/*
 * Converts single values between C++ and JSON and throws JsonInputError for input that does not
 * fit. Floats pass through their shortest decimal text in both directions, which lets reading undo
 * writing bit for bit. Integers share one range check, IntegerFromJson, which the header's
 * templates call with the limits of their own type. Date-times are read with a cursor: the helpers
 * advance a shared position and signal bad syntax with std::invalid_argument, which
 * ParseIsoDateTime turns into a JsonInputError that quotes the whole text. No state is kept
 * between calls.
 */
#include "JsonValues.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace NorvaneWire {

namespace {

// The quiet NaN that arithmetic produces; printed as plain "NaN".
constexpr std::uint32_t DEFAULT_NAN_BITS = 0x7FC0'0000;
// ScalarToJson(float) spells the same prefix in its format string, so the two have to change
// together.
constexpr std::string_view NAN_BITS_PREFIX = "NaN:0x";
// Doubles from here on round to infinity as floats: FLT_MAX plus half an ulp.
constexpr double FLOAT_OVERFLOW_BOUNDARY = 0x1.ffffffp127;

// Without a precision, std::to_chars writes the fewest digits that read back to the same float. It
// adds no terminating zero, so the length comes from result.ptr.
std::string ShortestText(float value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return {text.data(), result.ptr};
}

// Ignores the parse result because its input is the output of ShortestText, which is a complete
// number for a finite float.
double TextToDouble(const std::string& text) {
    double value{0.0};
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A NaN has all exponent bits set and a non-zero mantissa. 0x7F800000 has a zero mantissa and is
// infinity, so it fails the second test.
bool IsNanBits(std::uint32_t bits) {
    return (bits & 0x7F80'0000U) == 0x7F80'0000U && (bits & 0x007F'FFFFU) != 0;
}

float SpecialFloatFromText(const std::string& text) {
    if (text == "NaN") {
        return std::bit_cast<float>(DEFAULT_NAN_BITS);
    }
    if (text == "Infinity") {
        return std::numeric_limits<float>::infinity();
    }
    if (text == "-Infinity") {
        return -std::numeric_limits<float>::infinity();
    }
    // The length test demands exactly eight digits, and result.ptr == last demands that all of
    // them are hex. "NaN:0x7F800000" passes both but is still refused, since those bits are
    // infinity.
    if (text.starts_with(NAN_BITS_PREFIX) && text.size() == NAN_BITS_PREFIX.size() + 8) {
        std::uint32_t bits{0};
        const char* first = text.data() + NAN_BITS_PREFIX.size();
        const char* last = text.data() + text.size();
        const auto result = std::from_chars(first, last, bits, 16);
        if (result.ec == std::errc{} && result.ptr == last && IsNanBits(bits)) {
            return std::bit_cast<float>(bits);
        }
    }
    throw JsonInputError("'" + text +
                         "' is not a float; use a number, \"NaN\", \"Infinity\", \"-Infinity\" "
                         "or \"NaN:0x\" with the 8 hex digits of a NaN");
}

// Reading the decimal into a double and rounding that to float can land one
// ulp off the float whose shortest text the decimal was; the neighbour whose
// shortest text reads as the same double is the one that was meant.
float NearestFloat(double value) {
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        if (std::fabs(value) >= FLOAT_OVERFLOW_BOUNDARY) {
            throw JsonInputError("the number is outside the float range");
        }
        // The shortest text of the largest float, 3.4028235e38, is slightly above that float when
        // read as a double. It lands here and becomes the largest float again, with its sign kept.
        return static_cast<float>(
            std::copysign(static_cast<double>(std::numeric_limits<float>::max()), value));
    }
    const float rounded = static_cast<float>(value);
    for (const float candidate :
         {rounded, std::nextafter(rounded, -INFINITY), std::nextafter(rounded, INFINITY)}) {
        // The neighbour of the largest float can be infinity, which is never a valid answer for a
        // finite number.
        if (std::isfinite(candidate) && TextToDouble(ShortestText(candidate)) == value) {
            return candidate;
        }
    }
    return rounded;
}

// Reads exactly `width` digits at `position`, advancing it.
int ReadDigits(const std::string& text, std::size_t& position, std::size_t width) {
    // Checked before any character is read, so the loop can index without a test of its own. A
    // failure leaves position unchanged.
    if (position + width > text.size()) {
        throw std::invalid_argument("too short");
    }
    int value{0};
    for (std::size_t i = 0; i < width; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') {
            throw std::invalid_argument("digit expected");
        }
        value = value * 10 + (c - '0');
    }
    position += width;
    return value;
}

void Expect(const std::string& text, std::size_t& position, char expected) {
    if (position >= text.size() || text[position] != expected) {
        throw std::invalid_argument("separator expected");
    }
    ++position;
}

} // namespace

Json ParseJson(const std::string& text) {
    try {
        // The parser calls this while it reads, so the throw stops a deep document before the
        // whole of it has been built.
        return Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
            if (depth > MAX_JSON_DEPTH) {
                throw JsonInputError("the JSON is nested more than " +
                                     std::to_string(MAX_JSON_DEPTH) + " levels deep");
            }
            return true;
        });
    } catch (const Json::out_of_range& error) {
        // A number beyond a double ("1e400"): the parser's own words, without its tag.
        std::string message = error.what();
        // The library's message starts with a tag in brackets. Erasing up to and including "] "
        // keeps the rest; a message without a tag stays whole.
        if (const auto tagEnd = message.find("] "); tagEnd != std::string::npos) {
            message.erase(0, tagEnd + 2);
        }
        throw JsonInputError("invalid JSON: " + message);
    }
}

std::int64_t IntegerFromJson(const Json& json, std::int64_t min, std::int64_t max) {
    // The replace handler matters because dump would otherwise throw its own error on a string
    // with invalid UTF-8.
    const auto outOfRange = [&] {
        return JsonInputError("expected an integer from " + std::to_string(min) + " to " +
                              std::to_string(max) + ", got " +
                              json.dump(-1, ' ', false, Json::error_handler_t::replace));
    };
    // This test has to come first, since is_number_integer is also true for unsigned values.
    // Comparing as unsigned keeps 18446744073709551615 from turning into -1 and slipping under
    // max. The branch does not look at min, so min must not be above 0.
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(max)) {
            throw outOfRange();
        }
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_integer()) {
        const auto value = json.get<std::int64_t>();
        if (value < min || value > max) {
            throw outOfRange();
        }
        return value;
    }
    // Reached by anything that is not stored as an integer, including 3.0, which the parser keeps
    // as a floating-point number.
    throw outOfRange();
}

Json ScalarToJson(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    if (std::isnan(value)) {
        if (bits == DEFAULT_NAN_BITS) {
            return "NaN";
        }
        // The prefix, eight digits and the terminating zero take 15 of the 16 characters.
        std::array<char, 16> text{};
        std::snprintf(text.data(), text.size(), "NaN:0x%08X", static_cast<unsigned>(bits));
        return std::string{text.data()};
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // The double nearest to the shortest text, so the JSON shows that text.
    return TextToDouble(ShortestText(value));
}

void ScalarFromJson(const Json& json, float& value) {
    if (json.is_string()) {
        value = SpecialFloatFromText(json.get_ref<const std::string&>());
    } else if (json.is_number()) {
        // Integers count as numbers too, so 5 is accepted as well as 5.0.
        value = NearestFloat(json.get<double>());
    } else {
        throw JsonInputError("expected a number");
    }
}

Json ScalarToJson(const std::optional<std::string>& value) {
    if (!value) {
        return nullptr;
    }
    return *value;
}

void ScalarFromJson(const Json& json, std::optional<std::string>& value) {
    if (json.is_null()) {
        value.reset();
    } else if (json.is_string()) {
        value = json.get<std::string>();
    } else {
        throw JsonInputError("expected a string");
    }
}

Json ScalarToJson(const Support::DateTime& value) {
    return value.ToUniversalTime().ToIsoString();
}

void ScalarFromJson(const Json& json, Support::DateTime& value) {
    if (!json.is_string()) {
        throw JsonInputError("expected a date-time text such as \"2024-05-01T10:00:00.000Z\"");
    }
    value = ParseIsoDateTime(json.get_ref<const std::string&>());
}

Support::DateTime ParseIsoDateTime(const std::string& text) {
    try {
        std::size_t position{0};
        const int year = ReadDigits(text, position, 4);
        Expect(text, position, '-');
        const int month = ReadDigits(text, position, 2);
        Expect(text, position, '-');
        const int day = ReadDigits(text, position, 2);
        Expect(text, position, 'T');
        const int hour = ReadDigits(text, position, 2);
        Expect(text, position, ':');
        const int minute = ReadDigits(text, position, 2);
        Expect(text, position, ':');
        const int second = ReadDigits(text, position, 2);
        std::int64_t fractionTicks{0};
        if (position < text.size() && text[position] == '.') {
            ++position;
            // Each digit is worth a tenth of the one before: ".25" adds 2 tenths and then 5
            // hundredths of TICKS_PER_SECOND.
            std::int64_t scale{Support::DateTime::TICKS_PER_SECOND};
            const std::size_t firstDigit = position;
            while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
                if (position - firstDigit == 7) {
                    throw std::invalid_argument("more than 7 fraction digits");
                }
                scale /= 10;
                fractionTicks += (text[position] - '0') * scale;
                ++position;
            }
            if (position == firstDigit) {
                throw std::invalid_argument("fraction digits expected");
            }
        }
        Support::TimeSpan offset{0};
        if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
            const bool isNegative = text[position] == '-';
            ++position;
            const int offsetHours = ReadDigits(text, position, 2);
            Expect(text, position, ':');
            const int offsetMinutes = ReadDigits(text, position, 2);
            if (offsetHours > 14 || offsetMinutes > 59) {
                throw std::invalid_argument("offset out of range");
            }
            offset = std::chrono::hours{offsetHours} + std::chrono::minutes{offsetMinutes};
            if (isNegative) {
                offset = -offset;
            }
        } else {
            Expect(text, position, 'Z');
        }
        if (position != text.size()) {
            throw std::invalid_argument("trailing text");
        }
        try {
            const auto civil = Support::DateTime::FromCivil(year, month, day, hour, minute, second,
                                                            0, Support::DateTimeKind::Utc);
            // Local time minus its offset gives UTC: 12:00:00+02:00 becomes 10:00:00, and a
            // negative offset moves the time forward.
            return civil + Support::TimeSpan{fractionTicks} - offset;
        } catch (const std::out_of_range&) {
            // ReadDigits checks digits and not calendar ranges, so month 13 gets this far.
            // JsonInputError is no std::invalid_argument, so the outer catch does not replace this
            // message with the one about syntax.
            throw JsonInputError("'" + text +
                                 "' is not a valid date-time from 0001-01-01 to 9999-12-31 (UTC)");
        }
    } catch (const std::invalid_argument&) {
        throw JsonInputError("'" + text +
                             "' is not an ISO-8601 date-time such as 2024-05-01T10:00:00.000Z");
    }
}

} // namespace NorvaneWire
