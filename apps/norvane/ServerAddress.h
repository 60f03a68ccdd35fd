#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The --server value: a numeric address and a port. IPv4 as "A.B.C.D:PORT",
// IPv6 in brackets ("[::1]:PORT"); host names are refused, since the client
// never resolves names.
struct ServerAddress {
    std::string Address;  // without brackets
    std::int32_t Port{0}; // 1 … 65535

    // None, with the reason in `error`, when the text is not such a value.
    static std::optional<ServerAddress> Parse(std::string_view text, std::string& error);
};
