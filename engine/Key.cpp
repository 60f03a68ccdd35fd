/*
 * Translates between Key values and their names through one table indexed by the enum value.
 * KeyName reads the table directly, and KeyFromName searches it ignoring case, after reducing the
 * "Alpha" spelling of a digit to the digit itself.
 */
#include "engine/Key.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace Engine {

namespace {

// The order must match enum Key exactly. Too many names fail to compile, but a missing one shifts
// the names after it and leaves the last entry empty.
constexpr std::array<std::string_view, KEY_COUNT> KEY_NAMES{
    "None",       "A",           "B",
    "C",          "D",           "E",
    "F",          "G",           "H",
    "I",          "J",           "K",
    "L",          "M",           "N",
    "O",          "P",           "Q",
    "R",          "S",           "T",
    "U",          "V",           "W",
    "X",          "Y",           "Z",
    "0",          "1",           "2",
    "3",          "4",           "5",
    "6",          "7",           "8",
    "9",          "Space",       "Return",
    "Escape",     "Backspace",   "Tab",
    "Delete",     "UpArrow",     "DownArrow",
    "LeftArrow",  "RightArrow",  "LeftShift",
    "RightShift", "LeftControl", "RightControl",
    "LeftAlt",    "RightAlt",    "F1",
    "F2",         "F3",          "F4",
    "F5",         "F6",          "F7",
    "F8",         "F9",          "F10",
    "F11",        "F12",         "PageUp",
    "PageDown",   "Home",        "End"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative char values, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string_view KeyName(Key key) {
    const auto index = static_cast<std::size_t>(key);
    return index < KEY_COUNT ? KEY_NAMES[index] : std::string_view("None");
}

std::optional<Key> KeyFromName(std::string_view name) {
    // "Alpha7" becomes "7"; "Alpha10" has seven characters, stays as it is and matches no key.
    if (name.size() == 6 && EqualsIgnoringCase(name.substr(0, 5), "Alpha") &&
        std::isdigit(static_cast<unsigned char>(name[5])) != 0) {
        name = name.substr(5);
    }
    // Starts after Key::None, so the name "None" gives no key.
    for (std::size_t i = 1; i < KEY_COUNT; ++i) {
        if (EqualsIgnoringCase(KEY_NAMES[i], name)) {
            return static_cast<Key>(i);
        }
    }
    return std::nullopt;
}

} // namespace Engine
