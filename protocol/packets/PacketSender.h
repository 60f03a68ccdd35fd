#pragma once

#include "protocol/packets/BasePacket.h"
#include "protocol/packets/IConnection.h"

#include <cstdint>
#include <vector>

namespace NorvanePacketLibrary::Packets {

// Turns packets into frames: 2-byte total size, 2-byte id, body. Stateless;
// safe from any thread.
class PacketSender {
public:
    static constexpr std::int64_t MAX_PACKET_SIZE = 65535;

    // The frame is the first `size` bytes of the result, which may be longer.
    // Fails with IO::ProtocolError "Packet is too large!" beyond MAX_PACKET_SIZE
    // bytes, and with the writer's error for an absent field; `size` is only
    // set on success.
    static std::vector<std::uint8_t> ToByteArray(const BasePacket& packet, std::uint16_t& size);
    // A failure of ToByteArray reaches the caller and nothing is sent.
    static std::int64_t Send(const BasePacket& packet, IConnection& connection);
    static bool SendAsync(const BasePacket& packet, IConnection& connection);
};

} // namespace NorvanePacketLibrary::Packets
