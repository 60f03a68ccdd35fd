#include "engine/net/IpEndpoint.h"

#include <asio/ip/address.hpp>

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
    asio::error_code error;
    // make_address only accepts numeric forms; it never resolves a host name.
    const asio::ip::address parsed = asio::ip::make_address(std::string{address}, error);
    if (error) {
        return std::nullopt;
    }
    return IpEndpoint{parsed.to_string(), static_cast<std::uint16_t>(port), parsed.is_v6()};
}

std::string IpEndpoint::ToString() const {
    if (isV6) {
        return "[" + address + "]:" + std::to_string(port);
    }
    return address + ":" + std::to_string(port);
}

} // namespace Engine::Net
