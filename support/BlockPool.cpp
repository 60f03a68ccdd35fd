#include "support/BlockPool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define NORVANE_POOL_BYPASSED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVANE_POOL_BYPASSED 1
#endif
#endif

namespace Support::BlockPool {

#if defined(NORVANE_POOL_BYPASSED)

void* Allocate(std::size_t bytes) {
    return ::operator new(bytes);
}

void Deallocate(void* block, std::size_t /*bytes*/) noexcept {
    ::operator delete(block);
}

std::uint64_t ReusedBlocksOnThisThread() noexcept {
    return 0;
}

#else

namespace {

constexpr std::size_t GRANULE = 16;
constexpr std::size_t CLASS_COUNT = MAX_POOLED_BYTES / GRANULE + 1; // class 0 unused
constexpr std::uint32_t BATCH = 32;              // blocks moved to or from the depot at once
constexpr std::uint32_t LOCAL_LIMIT = 2 * BATCH; // free blocks a thread keeps per size
constexpr std::size_t DEPOT_LIMIT = 64;          // batches the depot keeps per size
constexpr std::size_t CACHE_LINE = 64;

// Free blocks are kept as arrays of addresses, not as lists threaded through
// the blocks: taking one never reads the block itself. A batch from the depot
// was mostly freed on another thread and sits in that core's cache; its
// blocks are all fetched for writing when it is taken, so that their
// transfers overlap instead of coming one after the other at each use.
using Batch = std::array<void*, BATCH>;

std::size_t ClassOf(std::size_t bytes) {
    return (bytes + GRANULE - 1) / GRANULE;
}

void FreeAll(void* const* blocks, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        ::operator delete(blocks[i]);
    }
}

// Full batches of free blocks, per size, shared by all threads.
class Depot {
public:
    // False when there is none.
    bool Take(std::size_t sizeClass, Batch& batch) {
        const std::lock_guard lock{mutex};
        std::vector<Batch>& batches = batchesBySize[sizeClass];
        if (batches.empty()) {
            return false;
        }
        batch = batches.back();
        batches.pop_back();
        return true;
    }

    void Give(std::size_t sizeClass, void* const* blocks) noexcept {
        {
            const std::lock_guard lock{mutex};
            std::vector<Batch>& batches = batchesBySize[sizeClass];
            if (batches.size() < DEPOT_LIMIT) {
                batches.emplace_back(); // capacity reserved: cannot throw
                std::copy(blocks, blocks + BATCH, batches.back().begin());
                return;
            }
        }
        FreeAll(blocks, BATCH);
    }

    Depot() {
        for (auto& batches : batchesBySize) {
            batches.reserve(DEPOT_LIMIT);
        }
    }

private:
    std::mutex mutex;
    std::array<std::vector<Batch>, CLASS_COUNT> batchesBySize;
};

// Never destroyed: threads may release blocks while the program exits.
Depot& SharedDepot() {
    static Depot* const depot = new Depot;
    return *depot;
}

// Trivially destructible, so still readable while the thread's other
// thread-local objects are destroyed (which may release packets).
thread_local bool isThreadCacheGone = false;
thread_local std::uint64_t reusedBlocks = 0;

class ThreadCache {
public:
    ThreadCache() { SharedDepot(); } // the depot outlives every cache
    ~ThreadCache() {
        isThreadCacheGone = true;
        for (std::size_t sizeClass = 1; sizeClass < CLASS_COUNT; ++sizeClass) {
            FreeAll(free[sizeClass].data(), counts[sizeClass]);
        }
    }
    ThreadCache(const ThreadCache&) = delete;
    ThreadCache& operator=(const ThreadCache&) = delete;

    void* Allocate(std::size_t sizeClass) {
        std::array<void*, LOCAL_LIMIT>& blocks = free[sizeClass];
        std::uint32_t& count = counts[sizeClass];
        if (count == 0) {
            Batch batch;
            if (!SharedDepot().Take(sizeClass, batch)) {
                return ::operator new(sizeClass* GRANULE);
            }
            std::copy(batch.begin(), batch.end(), blocks.begin());
            count = BATCH;
            // The whole batch at once: its transfers overlap.
            for (void* const taken : batch) {
                for (std::size_t line = 0; line < sizeClass * GRANULE; line += CACHE_LINE) {
                    __builtin_prefetch(static_cast<char*>(taken) + line, 1);
                }
            }
        }
        void* block = blocks[--count];
        ++reusedBlocks;
        return block;
    }

    void Deallocate(void* block, std::size_t sizeClass) noexcept {
        std::array<void*, LOCAL_LIMIT>& blocks = free[sizeClass];
        std::uint32_t& count = counts[sizeClass];
        if (count == LOCAL_LIMIT) {
            // Keep the newest blocks, hand the oldest BATCH on as one batch.
            SharedDepot().Give(sizeClass, blocks.data());
            std::copy(blocks.begin() + BATCH, blocks.end(), blocks.begin());
            count -= BATCH;
        }
        blocks[count++] = block;
    }

private:
    std::array<std::array<void*, LOCAL_LIMIT>, CLASS_COUNT> free{};
    std::array<std::uint32_t, CLASS_COUNT> counts{};
};

ThreadCache& Cache() {
    thread_local ThreadCache cache;
    return cache;
}

} // namespace

void* Allocate(std::size_t bytes) {
    const std::size_t sizeClass = ClassOf(bytes);
    if (sizeClass == 0 || sizeClass >= CLASS_COUNT || isThreadCacheGone) {
        return ::operator new(sizeClass == 0 ? 1 : sizeClass * GRANULE);
    }
    return Cache().Allocate(sizeClass);
}

std::uint64_t ReusedBlocksOnThisThread() noexcept {
    return reusedBlocks;
}

void Deallocate(void* block, std::size_t bytes) noexcept {
    const std::size_t sizeClass = ClassOf(bytes);
    if (sizeClass == 0 || sizeClass >= CLASS_COUNT || isThreadCacheGone) {
        ::operator delete(block);
        return;
    }
    Cache().Deallocate(block, sizeClass);
}

#endif

} // namespace Support::BlockPool
