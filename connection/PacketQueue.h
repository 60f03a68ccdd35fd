#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace SocketConnection {

// First-in-first-out queue of packets, safe for any number of producers
// (socket threads) and the main-loop consumer. Enqueue never waits for the
// consumer beyond the short lock.
class PacketQueue {
public:
    void Enqueue(std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> packet) {
        std::lock_guard lock(mutex);
        packets.push_back(std::move(packet));
    }

    // The oldest packet, or nullptr when the queue is empty.
    std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> TryDequeue() {
        std::lock_guard lock(mutex);
        if (packets.empty()) {
            return nullptr;
        }
        auto packet = std::move(packets.front());
        packets.pop_front();
        return packet;
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex);
        return packets.size();
    }

private:
    mutable std::mutex mutex;
    std::deque<std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>> packets;
};

} // namespace SocketConnection
