#include "protocol/packets/EventRequestPacket.h"

#include "protocol/io/Errors.h"
#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

#include <limits>

namespace NorvanePacketLibrary::Packets {

EventRequestPacket::EventRequestPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::EventRequestPacket)} {}

EventRequestPacket::EventRequestPacket(Filters::DateFilter filter)
    : EventRequestPacket{} {
    Filters = std::vector<Filters::DateFilter>{filter};
}

EventRequestPacket::EventRequestPacket(std::vector<Filters::DateFilter> filters)
    : EventRequestPacket{} {
    Filters = std::move(filters);
}

void EventRequestPacket::Serialize(IO::IStreamWriter& writer) const {
    if (!Filters) {
        throw IO::ArgumentError("Filters", "An absent filter array cannot be written");
    }
    // The count is a single byte; a longer array would be cut short on the wire.
    if (Filters->size() > std::numeric_limits<std::uint8_t>::max()) {
        throw IO::ArgumentError("Filters", "At most 255 filters can be written, got " +
                                               std::to_string(Filters->size()));
    }
    writer.Write(static_cast<std::uint8_t>(Filters->size()));
    for (const Filters::DateFilter filter : *Filters) {
        writer.Write(static_cast<std::uint8_t>(filter));
    }
}

void EventRequestPacket::Deserialize(IO::IStreamReader& reader) {
    const std::uint8_t count = reader.ReadByte();
    std::vector<Filters::DateFilter> filters;
    for (std::uint8_t i = 0; i < count; ++i) {
        filters.push_back(static_cast<Filters::DateFilter>(reader.ReadByte()));
    }
    Filters = std::move(filters);
}

} // namespace NorvanePacketLibrary::Packets
