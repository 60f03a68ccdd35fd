/*
 * Tests that objects from MakePooled keep their contents while the pool hands memory blocks out
 * again. Each payload is filled with one seed byte, so a block given to two owners, or written
 * past its end, shows up as a foreign byte. The first test reuses blocks over several rounds on
 * one thread; the second lets them travel from two producing threads to one that releases them.
 */
#include "support/BlockPool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Support::MakePooled;

namespace {

template <std::size_t Size>
struct Payload {
    explicit Payload(std::uint8_t seed) { bytes.fill(seed); }
    bool IsIntact(std::uint8_t seed) const {
        for (const std::uint8_t byte : bytes) {
            if (byte != seed) {
                return false;
            }
        }
        return true;
    }
    std::array<std::uint8_t, Size> bytes{};
};

// Asks for more than the usual alignment of heap memory, so a block that is merely aligned for
// ordinary types would fail the address check.
struct alignas(64) OverAligned {
    int value{7};
};

} // namespace

// Sizes in every pooled class and beyond, each kept alive beside the others
// and then released and made again, which reuses the blocks.
TEST(BlockPoolTest, ObjectsOfEverySizeKeepTheirValuesWhileBlocksAreReused) {
    for (int round = 0; round < 3; ++round) {
        // Differs in each round, so bytes left in a reused block from the round before cannot pass
        // as the new ones.
        const auto seed = static_cast<std::uint8_t>(round + 1);
        const auto tiny = MakePooled<Payload<1>>(seed);
        const auto small = MakePooled<Payload<24>>(seed);
        const auto large = MakePooled<Payload<Support::BlockPool::MAX_POOLED_BYTES>>(seed);
        const auto huge = MakePooled<Payload<4096>>(seed);
        const auto text = MakePooled<std::string>(100, static_cast<char>('a' + round));
        const auto aligned = MakePooled<OverAligned>();
        std::vector<std::shared_ptr<Payload<48>>> many;
        for (int i = 0; i < 500; ++i) {
            // The seed wraps at 256, so object 256 gets 0 again, but neighbours always differ and
            // an overlap between them would be seen.
            many.push_back(MakePooled<Payload<48>>(static_cast<std::uint8_t>(i)));
        }
        EXPECT_TRUE(tiny->IsIntact(seed));
        EXPECT_TRUE(small->IsIntact(seed));
        EXPECT_TRUE(large->IsIntact(seed));
        EXPECT_TRUE(huge->IsIntact(seed));
        EXPECT_EQ(*text, std::string(100, static_cast<char>('a' + round)));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.get()) % 64, 0U);
        for (int i = 0; i < 500; ++i) {
            ASSERT_TRUE(many[i]->IsIntact(static_cast<std::uint8_t>(i))) << i;
        }
    }
}

// The pattern of the client: threads that only make objects (socket threads
// decoding) and one that only releases them (the main loop), so the blocks
// travel between threads; and threads that end while their objects live on.
// ThreadSanitizer runs this suite.
TEST(BlockPoolTest, ObjectsMadeOnSomeThreadsAndReleasedOnAnotherStayIntact) {
    constexpr int PER_PRODUCER = 20000;
    std::mutex mutex;
    std::vector<std::shared_ptr<Payload<40>>> handedOver;
    std::atomic<int> producersLeft{2};
    std::atomic<int> corrupted{0};
    std::atomic<int> released{0};

    const auto produce = [&](std::uint8_t seed) {
        for (int i = 0; i < PER_PRODUCER; ++i) {
            // Made outside the lock, so both producers allocate at the same time; the mutex guards
            // the list alone.
            auto object = MakePooled<Payload<40>>(seed);
            const std::lock_guard lock{mutex};
            handedOver.push_back(std::move(object));
        }
        --producersLeft;
    };
    std::thread consumer([&] {
        while (true) {
            // Must be read before the swap. A count of zero then means that all objects are
            // already in the list and this swap takes the rest. Read afterwards, it could miss
            // objects added between the swap and the check.
            const bool isLast = producersLeft.load() == 0;
            std::vector<std::shared_ptr<Payload<40>>> batch;
            {
                const std::lock_guard lock{mutex};
                batch.swap(handedOver);
            }
            for (const auto& object : batch) {
                // Comparing with the first byte alone would accept a block of equal foreign bytes,
                // such as all zeros, so the seed must also be 1 or 2.
                if (!object->IsIntact(object->bytes[0]) || object->bytes[0] < 1 ||
                    object->bytes[0] > 2) {
                    ++corrupted;
                }
            }
            released += static_cast<int>(batch.size());
            if (isLast) {
                break;
            }
        }
    });
    std::thread first(produce, std::uint8_t{1});
    std::thread second(produce, std::uint8_t{2});
    first.join();
    second.join();
    consumer.join();

    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(released.load(), 2 * PER_PRODUCER);
}
