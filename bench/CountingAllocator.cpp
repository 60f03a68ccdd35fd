/*
 * Replaces the program's global operator new and delete with forms over the C heap that report
 * each requested size to an optional observer. The plain, array, nothrow and aligned news end in
 * two helpers, which notify before they allocate, so a request that then fails is still counted.
 * Every delete ends in one free, which suits memory from either helper.
 */
#include "CountingAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so allocations made by static constructors before main find a valid null
// here.
std::atomic<Bench::AllocationObserver> observer{nullptr};

void Observe(std::size_t size) noexcept {
    // One load into a local keeps the null test and the call on the same pointer if another thread
    // swaps the observer.
    if (const Bench::AllocationObserver current = observer.load(std::memory_order_relaxed)) {
        current(size);
    }
}

void* CountedAllocate(std::size_t size) noexcept {
    Observe(size);
    // malloc(0) may return null, which the throwing form would take for exhaustion; the observer
    // still sees 0.
    return std::malloc(size == 0 ? 1 : size);
}

void* CountedAllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    Observe(size);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
    // For 100 bytes at alignment 64, (100 + 63) / 64 * 64 gives 128, while the observer was told
    // 100.
    return std::aligned_alloc(align, rounded);
}

// Out of line, so that GCC does not see free() meet operator new in an inlined
// delete and take it for a mismatched pair.
[[gnu::noinline]] void Release(void* memory) noexcept {
    std::free(memory);
}

} // namespace

void Bench::SetAllocationObserver(AllocationObserver newObserver) noexcept {
    observer.store(newObserver, std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
    if (void* memory = CountedAllocate(size)) {
        return memory;
    }
    throw std::bad_alloc{};
}
void* operator new[](std::size_t size) {
    // Forwarding reports an array once and passes on bad_alloc.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = CountedAllocateAligned(size, alignment)) {
        return memory;
    }
    throw std::bad_alloc{};
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return CountedAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return CountedAllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept {
    Release(memory);
}
void operator delete[](void* memory) noexcept {
    Release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    // The size is not needed, as free finds the block's extent itself.
    Release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    Release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    Release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    Release(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    Release(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    Release(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    Release(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    Release(memory);
}
