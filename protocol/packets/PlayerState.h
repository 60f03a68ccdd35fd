#pragma once

#include <cstdint>

namespace NorvanePacketLibrary::Packets {

// A group member's state; two bytes on the wire. A received value without a
// member keeps its number.
enum class PlayerState : std::int32_t {
    Idle = 0,
    Scanning = 1,
    Ready = 2,
    Running = 3,
};

} // namespace NorvanePacketLibrary::Packets
