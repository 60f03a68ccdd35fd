#pragma once

// The few standard-library pieces that not every toolchain of this project
// has (the page's libc++ lacks std::bit_cast, floating-point to_chars and
// from_chars, and <coroutine>), in one place; everywhere else the code is
// the same on every target.

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
#define NORVANE_STD_COROUTINE 1
#else
#include <experimental/coroutine>
// Clang looks the coroutine traits up in std::experimental when <coroutine>
// is missing; the names the code writes are the standard ones.
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif

namespace Support {

template <typename To, typename From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) To BitCast(const From& from) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

// std::to_chars(first, last, value, std::chars_format::scientific, precision).
inline std::to_chars_result ToCharsScientific(char* first, char* last, double value,
                                              int precision) {
#if defined(__EMSCRIPTEN__)
    // printf's %e rounds exactly too, and the page's C library has only the
    // "C" locale's decimal point.
    const int written =
        std::snprintf(first, static_cast<std::size_t>(last - first), "%.*e", precision, value);
    if (written < 0 || written >= last - first) {
        return {last, std::errc::value_too_large};
    }
    return {first + written, std::errc{}};
#else
    return std::to_chars(first, last, value, std::chars_format::scientific, precision);
#endif
}

// std::from_chars(first, last, value) for a float in the general format.
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
#if defined(__EMSCRIPTEN__)
    const std::string text(first, last);
    if (text.empty() || text.front() == '+' || text.front() == ' ' || text.front() == '\t') {
        return {first, std::errc::invalid_argument};
    }
    char* end = nullptr;
    errno = 0;
    const float parsed = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) {
        return {first, std::errc::invalid_argument};
    }
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) {
        return {stop, std::errc::result_out_of_range};
    }
    value = parsed;
    return {stop, std::errc{}};
#else
    return std::from_chars(first, last, value);
#endif
}

// std::from_chars(first, last, value, std::chars_format::fixed): digits with
// an optional fraction, no exponent.
inline std::from_chars_result FromCharsFixed(const char* first, const char* last, double& value) {
#if defined(__EMSCRIPTEN__)
    const char* stop = first;
    if (stop != last && *stop == '-') {
        ++stop;
    }
    const char* digitsStart = stop;
    while (stop != last && *stop >= '0' && *stop <= '9') {
        ++stop;
    }
    bool hasDigits = stop != digitsStart;
    if (stop != last && *stop == '.') {
        const char* fraction = ++stop;
        while (stop != last && *stop >= '0' && *stop <= '9') {
            ++stop;
        }
        hasDigits = hasDigits || stop != fraction;
    }
    if (!hasDigits) {
        return {first, std::errc::invalid_argument};
    }
    const std::string text(first, stop);
    errno = 0;
    const double parsed = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) {
        return {stop, std::errc::result_out_of_range};
    }
    value = parsed;
    return {stop, std::errc{}};
#else
    return std::from_chars(first, last, value, std::chars_format::fixed);
#endif
}

} // namespace Support
