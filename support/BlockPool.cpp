#include "support/BlockPool.h"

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

struct Block {
    Block* next;
};

std::size_t ClassOf(std::size_t bytes) {
    return (bytes + GRANULE - 1) / GRANULE;
}

void FreeChain(Block* chain) noexcept {
    while (chain != nullptr) {
        Block* next = chain->next;
        ::operator delete(chain);
        chain = next;
    }
}

// Full batches of free blocks, per size, shared by all threads.
class Depot {
public:
    // nullptr when there is none.
    Block* Take(std::size_t sizeClass) {
        const std::lock_guard lock{mutex};
        std::vector<Block*>& batches = batchesBySize[sizeClass];
        if (batches.empty()) {
            return nullptr;
        }
        Block* batch = batches.back();
        batches.pop_back();
        return batch;
    }

    void Give(std::size_t sizeClass, Block* batch) noexcept {
        {
            const std::lock_guard lock{mutex};
            std::vector<Block*>& batches = batchesBySize[sizeClass];
            if (batches.size() < DEPOT_LIMIT) {
                batches.push_back(batch); // capacity reserved: cannot throw
                return;
            }
        }
        FreeChain(batch);
    }

    Depot() {
        for (auto& batches : batchesBySize) {
            batches.reserve(DEPOT_LIMIT);
        }
    }

private:
    std::mutex mutex;
    std::array<std::vector<Block*>, CLASS_COUNT> batchesBySize;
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
            FreeChain(free[sizeClass]);
        }
    }
    ThreadCache(const ThreadCache&) = delete;
    ThreadCache& operator=(const ThreadCache&) = delete;

    void* Allocate(std::size_t sizeClass) {
        if (free[sizeClass] == nullptr) {
            free[sizeClass] = SharedDepot().Take(sizeClass);
            counts[sizeClass] = free[sizeClass] != nullptr ? BATCH : 0;
            if (free[sizeClass] == nullptr) {
                return ::operator new(sizeClass* GRANULE);
            }
        }
        Block* block = free[sizeClass];
        free[sizeClass] = block->next;
        --counts[sizeClass];
        ++reusedBlocks;
        return block;
    }

    void Deallocate(void* memory, std::size_t sizeClass) noexcept {
        auto* block = static_cast<Block*>(memory);
        block->next = free[sizeClass];
        free[sizeClass] = block;
        if (++counts[sizeClass] <= LOCAL_LIMIT) {
            return;
        }
        // Keep the newest blocks, hand the oldest BATCH on as one batch.
        const std::uint32_t kept = counts[sizeClass] - BATCH;
        Block* last = free[sizeClass];
        for (std::uint32_t i = 1; i < kept; ++i) {
            last = last->next;
        }
        Block* batch = last->next;
        last->next = nullptr;
        counts[sizeClass] = kept;
        SharedDepot().Give(sizeClass, batch);
    }

private:
    std::array<Block*, CLASS_COUNT> free{};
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
