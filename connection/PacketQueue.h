#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace SocketConnection {

// First-in-first-out queue of packets, safe for any number of producers
// (socket threads) and the main-loop consumer, bounded in packets and in the
// received bytes they came from, so that a server that sends faster than the
// main loop dispatches cannot grow the client without end. Enqueue never
// waits for the consumer beyond the short lock.
class PacketQueue {
public:
    // The main loop hands out 50 packets a second: 1,024 are some twenty
    // seconds of dispatch, far more than any burst a server sends to a group
    // of four; 4 MiB hold 64 frames of the largest size.
    static constexpr std::size_t MAX_PACKETS = 1024;
    static constexpr std::size_t MAX_BYTES = 4 * 1024 * 1024;

    // Applies to the packets queued from now on.
    void SetBounds(std::size_t packets, std::size_t bytes) {
        std::lock_guard lock(mutex);
        maxPackets = packets;
        maxBytes = bytes;
    }

    // Appends the packet, which `bytes` received bytes account for. False,
    // with the packet not queued, when the queue holds as many packets as it
    // may or the bytes would exceed its bound.
    bool Enqueue(std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> packet,
                 std::size_t bytes = 0) {
        std::lock_guard lock(mutex);
        if (entries.size() >= maxPackets || queuedBytes > maxBytes ||
            bytes > maxBytes - queuedBytes) {
            return false;
        }
        entries.push_back(Entry{std::move(packet), bytes});
        queuedBytes += bytes;
        return true;
    }

    // The oldest packet, or nullptr when the queue is empty.
    std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> TryDequeue() {
        std::lock_guard lock(mutex);
        if (entries.empty()) {
            return nullptr;
        }
        Entry oldest = std::move(entries.front());
        entries.pop_front();
        queuedBytes -= oldest.Bytes;
        return std::move(oldest.Packet);
    }

    // Drops every queued packet.
    void Clear() {
        std::lock_guard lock(mutex);
        entries.clear();
        queuedBytes = 0;
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex);
        return entries.size();
    }

    std::size_t Bytes() const {
        std::lock_guard lock(mutex);
        return queuedBytes;
    }

private:
    struct Entry {
        std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket> Packet;
        std::size_t Bytes{0};
    };

    mutable std::mutex mutex; // guards everything below
    std::size_t maxPackets{MAX_PACKETS};
    std::size_t maxBytes{MAX_BYTES};
    std::deque<Entry> entries;
    std::size_t queuedBytes{0};
};

} // namespace SocketConnection
