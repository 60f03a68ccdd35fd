/*
 * Converts between text and an endpoint whose address is numeric and respelled by inet_ntop. The
 * text overload of Parse splits and checks its input, then hands the pieces to the
 * address-and-port overload, which builds the object. Both return nullopt on failure, but only the
 * text overload gives a reason.
 */
#include "engine/net/IpEndpoint.h"

#include "engine/net/NumericAddress.h"

#include <arpa/inet.h>
#include <charconv>
#include <sys/socket.h>
#include <utility>

namespace Engine::Net {

IpEndpoint::IpEndpoint(std::string address, std::uint16_t port, bool isV6)
    : address{std::move(address)}
    , port{port}
    , isV6{isV6} {}

std::optional<IpEndpoint> IpEndpoint::Parse(std::string_view address, int port) {
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    const std::optional<NumericAddress> parsed = ParseNumericAddress(address);
    if (!parsed) {
        return std::nullopt;
    }
    // Sized for the longest IPv6 text with its terminator, so IPv4 fits too. Printing the parsed
    // bytes gives equal addresses one spelling: 0:0:0:0:0:0:0:1 becomes ::1.
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(parsed->IsV6 ? AF_INET6 : AF_INET, parsed->Bytes.data(), text, sizeof text);
    return IpEndpoint{text, static_cast<std::uint16_t>(port), parsed->IsV6};
}

std::optional<IpEndpoint> IpEndpoint::Parse(std::string_view text, std::string& error) {
    // The last colon, because IPv6 has its own: "[::1]:80" splits into "[::1]" and "80".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        error = "'" + std::string(text) + "' has no port (ADDRESS:PORT)";
        return std::nullopt;
    }
    std::string_view address = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    const bool isBracketed = address.size() >= 2 && address.front() == '[' && address.back() == ']';
    if (isBracketed) {
        address = address.substr(1, address.size() - 2);
    }
    const std::optional<NumericAddress> parsed = ParseNumericAddress(address);
    // Unbracketed, an IPv6 address would run into its port.
    if (!parsed || parsed->IsV6 != isBracketed) {
        error = "'" + std::string(address) +
                "' is not a numeric IPv4 address (or an IPv6 address in [ ])";
        return std::nullopt;
    }
    int port = 0;
    const char* end = portText.data() + portText.size();
    const auto [stop, failure] = std::from_chars(portText.data(), end, port);
    // from_chars stops at the first non-digit, so "80x" fails on stop != end; a number too big for
    // int sets failure.
    if (portText.empty() || failure != std::errc{} || stop != end || port < 1 || port > 65535) {
        error = "'" + std::string(portText) + "' is not a port from 1 to 65535";
        return std::nullopt;
    }
    return Parse(address, port);
}

std::string IpEndpoint::ToString() const {
    // The brackets let Parse read the result back.
    if (isV6) {
        return "[" + address + "]:" + std::to_string(port);
    }
    return address + ":" + std::to_string(port);
}

} // namespace Engine::Net
