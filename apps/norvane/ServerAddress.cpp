/*
 * Splits ADDRESS:PORT text, checks that both parts are numeric and in range, and returns them, or
 * returns nothing and explains why in `error`.
 */
#include "ServerAddress.h"

#include <arpa/inet.h>
#include <charconv>

std::optional<ServerAddress> ServerAddress::Parse(std::string_view text, std::string& error) {
    // The last colon separates the port, so "[::1]:7000" gives "[::1]" and "7000".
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
    const std::string addressText(address);
    // Only the verdict of inet_pton is used; 16 bytes hold either family.
    unsigned char bytes[16];
    const bool isNumeric = isBracketed ? inet_pton(AF_INET6, addressText.c_str(), bytes) == 1
                                       : inet_pton(AF_INET, addressText.c_str(), bytes) == 1;
    if (!isNumeric) {
        error = "'" + addressText + "' is not a numeric IPv4 address (or an IPv6 address in [ ])";
        return std::nullopt;
    }
    std::int32_t port = 0;
    const char* end = portText.data() + portText.size();
    const auto [stop, failure] = std::from_chars(portText.data(), end, port);
    // Trailing text as in "80x" leaves `stop` short of `end`; 70000 fits the integer but fails the
    // range.
    if (portText.empty() || failure != std::errc{} || stop != end || port < 1 || port > 65535) {
        error = "'" + std::string(portText) + "' is not a port from 1 to 65535";
        return std::nullopt;
    }
    return ServerAddress{addressText, port};
}
