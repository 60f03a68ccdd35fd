#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace Support {

// Small blocks for shared objects that are made and released in large numbers,
// often on different threads: the packets that a socket thread decodes and the
// main loop drops. Each thread keeps a few free blocks of each size; beyond
// that, blocks move in batches through one shared depot, so a thread that only
// allocates is fed by the threads that only release, and the depot's lock is
// taken once per batch. Memory held is bounded: what a thread or the depot
// cannot keep goes back to the global operator delete. Under
// AddressSanitizer every block comes straight from operator new, so that it
// still sees each use after free.
namespace BlockPool {

// Blocks up to this size are pooled; larger ones go to operator new.
inline constexpr std::size_t MAX_POOLED_BYTES = 256;

void* Allocate(std::size_t bytes);
void Deallocate(void* block, std::size_t bytes) noexcept;

// The blocks this thread has taken from the pool's free lists so far, for
// the benchmarks that count allocations (a block the pool had to get from
// operator new is not counted here, and under AddressSanitizer none is).
std::uint64_t ReusedBlocksOnThisThread() noexcept;

} // namespace BlockPool

// A standard allocator over the block pool (alignment up to that of
// operator new).
template <class T>
class PoolAllocator {
public:
    using value_type = T;

    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) {
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            return std::allocator<T>{}.allocate(count);
        } else {
            return static_cast<T*>(BlockPool::Allocate(count * sizeof(T)));
        }
    }
    void deallocate(T* block, std::size_t count) noexcept {
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            std::allocator<T>{}.deallocate(block, count);
        } else {
            BlockPool::Deallocate(block, count * sizeof(T));
        }
    }

    template <class U>
    bool operator==(const PoolAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

// std::make_shared with the object and its reference counts in one pooled block.
template <class T, class... Args>
std::shared_ptr<T> MakePooled(Args&&... args) {
    return std::allocate_shared<T>(PoolAllocator<T>{}, std::forward<Args>(args)...);
}

} // namespace Support
