/*
 * Carries a list of date filters to the server, leaving the body format to the shared helpers of
 * the Filters namespace.
 */
#include "protocol/packets/EventDurationRequestPacket.h"

#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

EventDurationRequestPacket::EventDurationRequestPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::EventDurationRequestPacket)} {}

EventDurationRequestPacket::EventDurationRequestPacket(Filters::DateFilter filter)
    : EventDurationRequestPacket{} {
    Filters = std::vector<Filters::DateFilter>{filter};
}

EventDurationRequestPacket::EventDurationRequestPacket(std::vector<Filters::DateFilter> filters)
    : EventDurationRequestPacket{} {
    // An empty vector still counts as present, unlike the default constructor's absent list.
    Filters = std::move(filters);
}

void EventDurationRequestPacket::Serialize(IO::IStreamWriter& writer) const {
    // Before "::" the name Filters can only mean the namespace; as the argument it is the member.
    Filters::WriteDateFilters(writer, Filters);
}

void EventDurationRequestPacket::Deserialize(IO::IStreamReader& reader) {
    Filters = Filters::ReadDateFilters(reader);
}

} // namespace NorvanePacketLibrary::Packets
