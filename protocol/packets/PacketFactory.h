#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstdint>
#include <memory>

namespace NorvanePacketLibrary::Packets {

class PacketFactory {
public:
    // A new, empty packet for the id; nullptr (after one line on std::cout) for
    // ids without a received class: 0, 3, 14, 17 and above 23.
    static std::shared_ptr<BasePacket> Create(std::uint16_t id);
};

} // namespace NorvanePacketLibrary::Packets
