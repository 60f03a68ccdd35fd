/*
 * Tests a bounded packet queue, first with several producer threads against one consumer, then
 * alone with small limits. The first test numbers the packets so that loss, duplication or
 * overtaking shows up at the consumer; the second follows the packet and byte totals through
 * accepted, refused, dequeued and cleared packets.
 */
#include "connection/PacketQueue.h"
#include "protocol/objects/Version.h"
#include "protocol/packets/VersionPacket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace ConnectionTests {
namespace {

using NorvanePacketLibrary::Packets::VersionPacket;
using NorvanePacketLibrary::Packets::Objects::Version;

// The consumer takes what the producers queued in batches while they go on
// queueing: nothing may be lost, doubled or overtaken.
TEST(PacketQueueTest, ProducersAndAConsumerAtOnceKeepEachProducersOrder) {
    constexpr int PRODUCERS = 3;
    constexpr int PER_PRODUCER = 20'000;
    SocketConnection::PacketQueue queue;
    EXPECT_EQ(queue.TryDequeue(), nullptr);
    std::vector<std::thread> producers;
    for (int producer = 0; producer < PRODUCERS; ++producer) {
        producers.emplace_back([&queue, producer] {
            for (int i = 0; i < PER_PRODUCER; ++i) {
                // Major carries the producer and Minor its running number, which is all the
                // consumer needs to check the order.
                const auto packet =
                    std::make_shared<VersionPacket>(std::make_shared<Version>(producer, i, 0, 0));
                // A refused packet is offered again before the next one is made, so a full queue
                // delays a producer but never makes it skip a number.
                while (!queue.Enqueue(packet)) {
                    std::this_thread::yield(); // full: the consumer is behind
                }
            }
        });
    }
    std::map<int, int> next;
    int taken = 0;
    bool isInOrder = true;
    while (taken < PRODUCERS * PER_PRODUCER) {
        const auto packet = queue.TryDequeue();
        if (!packet) {
            continue;
        }
        const auto& version = *static_cast<const VersionPacket&>(*packet).Version;
        // A missing key starts at 0, so each producer's first packet must be number 0. A repeated
        // 0 would meet 1 and fail, and the && keeps the result false from then on.
        isInOrder = isInOrder && version.Minor == next[version.Major]++;
        ++taken;
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    EXPECT_TRUE(isInOrder);
    EXPECT_EQ(next.size(), static_cast<std::size_t>(PRODUCERS));
    EXPECT_EQ(queue.Count(), 0U);
    EXPECT_EQ(queue.TryDequeue(), nullptr);
}

TEST(PacketQueueTest, RefusesWhatWouldPassEitherBoundAndFreesWhatItHandsOut) {
    SocketConnection::PacketQueue queue;
    queue.SetBounds(3, 100);
    const auto packet = [] { return std::make_shared<VersionPacket>(); };
    EXPECT_TRUE(queue.Enqueue(packet(), 60));
    EXPECT_FALSE(queue.Enqueue(packet(), 41)); // 101 bytes
    EXPECT_TRUE(queue.Enqueue(packet(), 40));
    EXPECT_TRUE(queue.Enqueue(packet(), 0));
    EXPECT_FALSE(queue.Enqueue(packet(), 0)); // a fourth packet
    EXPECT_EQ(queue.Count(), 3U);
    EXPECT_EQ(queue.Bytes(), 100U);

    // Taking the first packet gives back its 60 bytes and its slot: 100 - 60 = 40, so another
    // packet of 60 fits exactly.
    ASSERT_NE(queue.TryDequeue(), nullptr);
    EXPECT_EQ(queue.Bytes(), 40U);
    EXPECT_TRUE(queue.Enqueue(packet(), 60));
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0U);
    EXPECT_EQ(queue.Bytes(), 0U);
    EXPECT_EQ(queue.TryDequeue(), nullptr);
}

} // namespace
} // namespace ConnectionTests
