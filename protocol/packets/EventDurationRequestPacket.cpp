#include "protocol/packets/EventDurationRequestPacket.h"

#include "protocol/io/Errors.h"
#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

#include <limits>

namespace NorvanePacketLibrary::Packets {

EventDurationRequestPacket::EventDurationRequestPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::EventDurationRequestPacket)} {}

EventDurationRequestPacket::EventDurationRequestPacket(Filters::DateFilter filter)
    : EventDurationRequestPacket{} {
    Filters = std::vector<Filters::DateFilter>{filter};
}

EventDurationRequestPacket::EventDurationRequestPacket(std::vector<Filters::DateFilter> filters)
    : EventDurationRequestPacket{} {
    Filters = std::move(filters);
}

void EventDurationRequestPacket::Serialize(IO::IStreamWriter& writer) const {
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

void EventDurationRequestPacket::Deserialize(IO::IStreamReader& reader) {
    const std::uint8_t count = reader.ReadByte();
    std::vector<Filters::DateFilter> filters;
    for (std::uint8_t i = 0; i < count; ++i) {
        filters.push_back(static_cast<Filters::DateFilter>(reader.ReadByte()));
    }
    Filters = std::move(filters);
}

} // namespace NorvanePacketLibrary::Packets
