/*
 * Builds a version 4 GUID as lowercase hex text from 16 pseudo-random bytes; the generator is
 * seeded afresh in each call, so calls share no state.
 */
#include "engine/net/ClientId.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

namespace Engine::Net {

std::string NewClientId() {
    std::random_device device;
    std::mt19937_64 generator{(static_cast<std::uint64_t>(device()) << 32) ^ device()};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t value = generator();
        for (std::size_t j = 0; j < 8; ++j) {
            bytes[i + j] = static_cast<std::uint8_t>(value >> (8 * j));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, which gives groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        // Room for two digits and the terminating zero of snprintf.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text.append(digits, 2);
    }
    return text;
}

} // namespace Engine::Net
