#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets {

// Id 1: the server accepted a request.
class ServerSuccessMessagePacket : public BasePacket {
public:
    ServerSuccessMessagePacket();
    explicit ServerSuccessMessagePacket(std::uint16_t id);
    explicit ServerSuccessMessagePacket(std::string message);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::optional<std::string> Info; // free text from the server
};

} // namespace NorvanePacketLibrary::Packets
