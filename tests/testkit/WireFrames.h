#pragma once

#include "protocol/packets/BasePacket.h"
#include "protocol/packets/PacketSender.h"

#include <cstdint>
#include <vector>

namespace Testkit {

// The frame alone, without the spare capacity ToByteArray may return.
inline std::vector<std::uint8_t> Frame(const NorvanePacketLibrary::Packets::BasePacket& packet) {
    std::uint16_t size = 0;
    std::vector<std::uint8_t> bytes =
        NorvanePacketLibrary::Packets::PacketSender::ToByteArray(packet, size);
    bytes.resize(size);
    return bytes;
}

} // namespace Testkit
