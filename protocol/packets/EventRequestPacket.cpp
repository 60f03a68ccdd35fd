/*
 * Carries date filters under its own packet id, using the same helpers as
 * EventDurationRequestPacket, so a format change there affects both.
 */
#include "protocol/packets/EventRequestPacket.h"

#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

EventRequestPacket::EventRequestPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::EventRequestPacket)} {}

EventRequestPacket::EventRequestPacket(Filters::DateFilter filter)
    : EventRequestPacket{} {
    // A single filter is sent as a list of one.
    Filters = std::vector<Filters::DateFilter>{filter};
}

EventRequestPacket::EventRequestPacket(std::vector<Filters::DateFilter> filters)
    : EventRequestPacket{} {
    Filters = std::move(filters);
}

void EventRequestPacket::Serialize(IO::IStreamWriter& writer) const {
    Filters::WriteDateFilters(writer, Filters);
}

void EventRequestPacket::Deserialize(IO::IStreamReader& reader) {
    // The previous filters are replaced as a whole, not added to.
    Filters = Filters::ReadDateFilters(reader);
}

} // namespace NorvanePacketLibrary::Packets
