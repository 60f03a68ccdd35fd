/*
 * Walks a group name code point by code point to cut the white space around it and to find control
 * characters, and folds it into a key for comparing. The functions share no state; the order is
 * trim, check, fold. Trimming first means that a line break at the end of a name is cut off, while
 * one in the middle is refused by the check.
 */
#include "devserver/GroupName.h"

#include <utf8proc.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace DevServer {

namespace {

struct CodePoint {
    utf8proc_int32_t Value;
    std::size_t Size; // bytes
};

// The code point at `at`; U+FFFD for a byte that starts none.
CodePoint At(const std::string& text, std::size_t at) {
    utf8proc_int32_t value = 0;
    const auto size = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                       static_cast<utf8proc_ssize_t>(text.size() - at), &value);
    if (size <= 0) {
        // A size of 1 keeps the callers' loops moving; zero or a negative error code would stall
        // them.
        return {0xFFFD, 1};
    }
    return {value, static_cast<std::size_t>(size)};
}

bool IsSpace(utf8proc_int32_t value) {
    const auto category = utf8proc_category(value);
    // Tabs and line breaks are control characters to Unicode, not separators, so they are named
    // here.
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP || value == '\t' || value == '\n' || value == '\r';
}

} // namespace

std::string GroupName::Trimmed(const std::string& name) {
    std::size_t begin = 0;
    while (begin < name.size()) {
        const CodePoint point = At(name, begin);
        if (!IsSpace(point.Value)) {
            break;
        }
        begin += point.Size;
    }
    // `end` follows the last code point that is no space, so inner spaces stay: " a b " gives
    // begin 1, end 4 and "a b". A name of spaces alone gives an empty string.
    std::size_t end = begin;
    for (std::size_t at = begin; at < name.size();) {
        const CodePoint point = At(name, at);
        at += point.Size;
        if (!IsSpace(point.Value)) {
            end = at;
        }
    }
    return name.substr(begin, end - begin);
}

std::optional<std::string> GroupName::FindProblem(const std::string& name) {
    for (std::size_t at = 0; at < name.size();) {
        const CodePoint point = At(name, at);
        if (utf8proc_category(point.Value) == UTF8PROC_CATEGORY_CC) {
            std::array<char, 16> code{};
            std::snprintf(code.data(), code.size(), "U+%04X", static_cast<unsigned>(point.Value));
            return std::string{"The group name holds the control character "} + code.data();
        }
        at += point.Size;
    }
    return std::nullopt;
}

std::string GroupName::ComparisonKey(const std::string& name) {
    // utf8proc reads up to a NUL: FindProblem has refused any in a name.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> folded{
        utf8proc_NFKC_Casefold(reinterpret_cast<const utf8proc_uint8_t*>(name.c_str())),
        &std::free};
    // Null means that folding failed; the name itself then serves as the key.
    if (!folded) {
        return name;
    }
    return std::string{reinterpret_cast<const char*>(folded.get())};
}

} // namespace DevServer
