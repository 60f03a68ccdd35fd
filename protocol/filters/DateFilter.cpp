/*
 * Converts the filter array to and from its wire form, a count byte followed by one byte per
 * filter. The writer refuses what the count cannot express, and the reader takes as many bytes as
 * the count announces.
 */
#include "protocol/filters/DateFilter.h"

#include "protocol/io/Errors.h"
#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"

#include <algorithm>
#include <limits>
#include <string>

namespace NorvanePacketLibrary::Packets::Filters {

void WriteDateFilters(IO::IStreamWriter& writer,
                      const std::optional<std::vector<DateFilter>>& filters) {
    if (!filters) {
        throw IO::ArgumentError("Filters", "An absent filter array cannot be written");
    }
    if (filters->size() > std::numeric_limits<std::uint8_t>::max()) {
        throw IO::ArgumentError("Filters", "At most 255 filters can be written, got " +
                                               std::to_string(filters->size()));
    }
    // Both checks come before this first write, so a refused array leaves no stray byte in the
    // writer.
    writer.Write(static_cast<std::uint8_t>(filters->size()));
    for (const DateFilter filter : *filters) {
        writer.Write(static_cast<std::uint8_t>(filter));
    }
}

std::vector<DateFilter> ReadDateFilters(IO::IStreamReader& reader) {
    const std::uint8_t count = reader.ReadByte();
    // One allocation for the usual few filters; a count beyond FILTERS_RESERVE
    // grows as the bytes behind it turn out to be there.
    constexpr std::uint8_t FILTERS_RESERVE = 16;
    std::vector<DateFilter> filters;
    if (count > 0) {
        filters.reserve(std::min(count, FILTERS_RESERVE));
    }
    // The byte-sized index cannot run forever: with 255 filters it reaches 255 and the test fails.
    for (std::uint8_t i = 0; i < count; ++i) {
        // The value is not compared with the named filters, so a byte such as 9 is kept as it is.
        filters.push_back(static_cast<DateFilter>(reader.ReadByte()));
    }
    return filters;
}

} // namespace NorvanePacketLibrary::Packets::Filters
