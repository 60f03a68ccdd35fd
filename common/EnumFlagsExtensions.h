#pragma once

#include <cstdint>
#include <type_traits>

namespace Common {

class EnumFlagsExtensions {
public:
    EnumFlagsExtensions() = delete;

    // Whether every bit of `flags` is set in `mask`; an empty `flags` always is.
    // Both are read as 32-bit integers, so wider enumerations are rejected.
    template <class E>
    requires std::is_enum_v<E>
    static bool HasFlag(E mask, E flags) {
        static_assert(sizeof(E) <= sizeof(std::int32_t), "HasFlag reads flags as 32-bit integers");
        const auto maskBits =
            static_cast<std::int32_t>(static_cast<std::underlying_type_t<E>>(mask));
        const auto flagBits =
            static_cast<std::int32_t>(static_cast<std::underlying_type_t<E>>(flags));
        return (maskBits & flagBits) == flagBits;
    }
};

} // namespace Common
