#pragma once

#include <cstddef>

namespace Bench {

// Called by every form of the global operator new of a program that compiles
// in CountingAllocator.cpp, with the size asked for, before the memory is
// taken; the deletes only free. The observer runs on the allocating thread
// and must not allocate. None (the default): nothing is observed.
using AllocationObserver = void (*)(std::size_t size) noexcept;

void SetAllocationObserver(AllocationObserver observer) noexcept;

} // namespace Bench
