#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Net {

// A numeric IPv4 or IPv6 address with a TCP port. Addresses are parsed, never
// looked up by name, so building an endpoint never touches the network.
class IpEndpoint {
public:
    // Empty when `address` is not a numeric address or `port` is outside 1..65535.
    static std::optional<IpEndpoint> Parse(std::string_view address, int port);
    // The text that ToString writes: "A.B.C.D:PORT", or an IPv6 address in
    // brackets, "[::1]:PORT". Empty, with the reason in `error`, otherwise.
    static std::optional<IpEndpoint> Parse(std::string_view text, std::string& error);

    const std::string& Address() const { return address; } // canonical text, "127.0.0.1", "::1"
    std::uint16_t Port() const { return port; }
    bool IsV6() const { return isV6; }

    // "127.0.0.1:8088" or "[::1]:8088".
    std::string ToString() const;

    friend bool operator==(const IpEndpoint&, const IpEndpoint&) = default;

private:
    IpEndpoint(std::string address, std::uint16_t port, bool isV6);

    std::string address;
    std::uint16_t port{0};
    bool isV6{false};
};

} // namespace Engine::Net
