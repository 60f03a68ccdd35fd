#pragma once

#include <cstdint>
#include <span>

namespace NorvanePacketLibrary::Packets {

// The part of a connection that PacketSender needs. Both calls copy the bytes
// they take before returning.
class IConnection {
public:
    virtual ~IConnection() = default;

    // Blocks until sent; returns the number of bytes sent.
    virtual std::int64_t Send(std::span<const std::uint8_t> buffer, std::int64_t offset,
                              std::int64_t size) = 0;
    // Queues the bytes; returns whether the connection accepted them.
    virtual bool SendAsync(std::span<const std::uint8_t> data, std::int64_t offset,
                           std::int64_t length) = 0;
};

} // namespace NorvanePacketLibrary::Packets
