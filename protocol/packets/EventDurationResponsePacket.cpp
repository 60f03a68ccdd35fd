/*
 * Transfers a list of short event forms as the whole body of the packet.
 */
#include "protocol/packets/EventDurationResponsePacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"
#include "support/BlockPool.h"

namespace NorvanePacketLibrary::Packets {

EventDurationResponsePacket::EventDurationResponsePacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::EventDurationResponsePacket)} {}

EventDurationResponsePacket::EventDurationResponsePacket(
    ListPtr<EventDurationPacket> eventDurations)
    : EventDurationResponsePacket{} {
    // The list is shared with the caller, so later changes to it show in this packet.
    EventDurations = std::move(eventDurations);
}

void EventDurationResponsePacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(EventDurations);
}

void EventDurationResponsePacket::Deserialize(IO::IStreamReader& reader) {
    // The new list replaces the pointer only after the read succeeds; other holders of the old
    // list keep it unchanged.
    EventDurations =
        Support::MakePooled<List<EventDurationPacket>>(reader.ReadList<EventDurationPacket>());
}

} // namespace NorvanePacketLibrary::Packets
