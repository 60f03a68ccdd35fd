#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace NorvanePacketLibrary::IO {

// Whether every byte is below 0x80. ASCII text is well-formed UTF-8, so the
// codec passes it through without decoding it character by character; names,
// keys and messages on the wire are nearly always ASCII. Eight bytes a step.
inline bool IsAscii(std::string_view text) {
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;
    const char* bytes = text.data();
    std::size_t left = text.size();
    std::uint64_t seen{0};
    for (; left >= sizeof seen; left -= sizeof seen, bytes += sizeof seen) {
        std::uint64_t word{0};
        std::memcpy(&word, bytes, sizeof word);
        seen |= word;
    }
    // The last 4 to 7 bytes as two 4-byte words that may overlap.
    if (left >= 4) {
        std::uint32_t first{0};
        std::uint32_t last{0};
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&last, bytes + left - sizeof last, sizeof last);
        seen |= first | last;
        left = 0;
    }
    for (; left > 0; --left, ++bytes) {
        seen |= static_cast<unsigned char>(*bytes);
    }
    return (seen & HIGH_BITS) == 0;
}

} // namespace NorvanePacketLibrary::IO
