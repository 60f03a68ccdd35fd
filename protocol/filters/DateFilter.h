#pragma once

#include <cstdint>

namespace NorvanePacketLibrary::Packets::Filters {

// Which events a request asks for; one byte on the wire. The server decides
// what each filter selects.
enum class DateFilter : std::int32_t {
    Future = 0,
    Current = 1,
    All = 2,
    History = 3,
    Next = 4,
    Previous = 5,
};

} // namespace NorvanePacketLibrary::Packets::Filters
