#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace Engine {

// Keyboard keys the game and the backends know. Alpha0..Alpha9 are the digit
// keys of the main row.
// clang-format off
enum class Key {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, Delete,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    PageUp, PageDown, Home, End,
    Count // not a key: the number of entries
};
// clang-format on

inline constexpr std::size_t KEY_COUNT = static_cast<std::size_t>(Key::Count);

// The key's name as automation and logs spell it: "A", "1" for Alpha1,
// "Space", "UpArrow", "F1".
std::string_view KeyName(Key key);

// The key of a name (case-insensitive); "Alpha1" and "1" both give Alpha1.
std::optional<Key> KeyFromName(std::string_view name);

} // namespace Engine
