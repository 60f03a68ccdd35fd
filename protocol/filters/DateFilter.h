#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace NorvanePacketLibrary::IO {
class IStreamReader;
class IStreamWriter;
} // namespace NorvanePacketLibrary::IO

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

// The filter array of the event requests: a count byte, then one byte per
// filter. Fails with IO::ArgumentError ("Filters") when absent or longer than
// 255, since the count could not say how many follow.
void WriteDateFilters(IO::IStreamWriter& writer,
                      const std::optional<std::vector<DateFilter>>& filters);
std::vector<DateFilter> ReadDateFilters(IO::IStreamReader& reader);

} // namespace NorvanePacketLibrary::Packets::Filters
