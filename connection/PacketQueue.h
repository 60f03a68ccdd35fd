#pragma once

#include "protocol/packets/BasePacket.h"

#include <atomic>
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
        std::lock_guard lock(incomingMutex);
        incoming.push_back(std::move(packet));
        count.fetch_add(1, std::memory_order_release);
    }

    // The oldest packet, or nullptr when the queue is empty. An empty queue is
    // seen without a lock, and the consumer takes what the producers queued in
    // one go, so a consumer polling every fixed step seldom holds the lock that
    // the producers need.
    std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> TryDequeue() {
        if (count.load(std::memory_order_acquire) == 0) {
            return nullptr;
        }
        std::lock_guard consumerLock(outgoingMutex);
        if (outgoing.empty()) {
            std::lock_guard lock(incomingMutex);
            std::swap(outgoing, incoming);
        }
        if (outgoing.empty()) {
            return nullptr; // another consumer took the last one
        }
        auto packet = std::move(outgoing.front());
        outgoing.pop_front();
        count.fetch_sub(1, std::memory_order_release);
        return packet;
    }

    std::size_t Count() const { return count.load(std::memory_order_acquire); }

private:
    using PacketDeque = std::deque<std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>>;

    std::mutex outgoingMutex; // taken before incomingMutex, never after
    PacketDeque outgoing;     // the older packets, in order
    std::mutex incomingMutex;
    PacketDeque incoming;              // the newer packets, in order
    std::atomic<std::size_t> count{0}; // packets in both
};

} // namespace SocketConnection
