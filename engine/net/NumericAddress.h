#pragma once

#include "support/Hex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine::Net {

// A numeric IP address as its bytes: 4 for IPv4 (the rest zero), 16 for IPv6.
struct NumericAddress {
    std::array<std::uint8_t, 16> Bytes{};
    bool IsV6{false};
};

namespace Detail {

// "A.B.C.D": four decimal octets of at most 255, no leading zeros.
constexpr std::optional<std::array<std::uint8_t, 4>> ParseIpv4(std::string_view text) {
    std::array<std::uint8_t, 4> bytes{};
    std::size_t at = 0;
    for (std::size_t octet = 0; octet < bytes.size(); ++octet) {
        if (octet > 0) {
            if (at >= text.size() || text[at] != '.') {
                return std::nullopt;
            }
            ++at;
        }
        const std::size_t start = at;
        int value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3) {
            value = value * 10 + (text[at] - '0');
            ++at;
        }
        const std::size_t digits = at - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) {
            return std::nullopt;
        }
        bytes[octet] = static_cast<std::uint8_t>(value);
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return bytes;
}

// Groups of 1 to 4 hex digits separated by ':', without a "::"; where the
// text ends the address, a last part with a '.' is an IPv4 address standing
// for two groups. The bytes go to `out` from `offset` on and their number to
// `count`; false when the text is not such groups or they do not fit.
constexpr bool ParseIpv6Groups(std::string_view text, std::array<std::uint8_t, 16>& out,
                               std::size_t offset, bool isAddressEnd, std::size_t& count) {
    count = 0;
    if (text.empty()) {
        return true;
    }
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find(':', at);
        const std::string_view group =
            text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        if (isAddressEnd && end == std::string_view::npos &&
            group.find('.') != std::string_view::npos) {
            const auto ipv4 = ParseIpv4(group);
            if (!ipv4 || offset + count + 4 > out.size()) {
                return false;
            }
            for (std::size_t i = 0; i < 4; ++i) {
                out[offset + count + i] = (*ipv4)[i];
            }
            count += 4;
            return true;
        }
        if (group.empty() || group.size() > 4 || offset + count + 2 > out.size()) {
            return false;
        }
        int value = 0;
        for (const char c : group) {
            const int digit = Support::HexDigitValue(c);
            if (digit < 0) {
                return false;
            }
            value = value * 16 + digit;
        }
        out[offset + count] = static_cast<std::uint8_t>(value >> 8);
        out[offset + count + 1] = static_cast<std::uint8_t>(value & 0xFF);
        count += 2;
        if (end == std::string_view::npos) {
            return true;
        }
        at = end + 1;
    }
}

} // namespace Detail

// Parses a numeric IPv4 address ("192.0.2.1") or IPv6 address (hex groups,
// at most one "::", optionally ending in an IPv4 address: "::ffff:192.0.2.1").
// Host names and zone ids are refused: the client never resolves names.
// constexpr, so that the build can check its own server address.
constexpr std::optional<NumericAddress> ParseNumericAddress(std::string_view text) {
    NumericAddress address;
    if (const auto ipv4 = Detail::ParseIpv4(text)) {
        for (std::size_t i = 0; i < ipv4->size(); ++i) {
            address.Bytes[i] = (*ipv4)[i];
        }
        return address;
    }
    address.IsV6 = true;
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        std::size_t count = 0;
        if (!Detail::ParseIpv6Groups(text, address.Bytes, 0, true, count) || count != 16) {
            return std::nullopt;
        }
        return address;
    }
    if (text.find("::", gap + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    // The groups after the gap are parsed into place at the end, after
    // those before it; the gap is the zeros between, at least one group.
    std::array<std::uint8_t, 16> tail{};
    std::size_t headCount = 0;
    std::size_t tailCount = 0;
    if (!Detail::ParseIpv6Groups(text.substr(0, gap), address.Bytes, 0, false, headCount) ||
        !Detail::ParseIpv6Groups(text.substr(gap + 2), tail, 0, true, tailCount) ||
        headCount + tailCount > 14) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < tailCount; ++i) {
        address.Bytes[16 - tailCount + i] = tail[i];
    }
    return address;
}

} // namespace Engine::Net
