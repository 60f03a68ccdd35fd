/*
 * Transfers a list of full events, where EventDurationResponsePacket carries the short forms.
 */
#include "protocol/packets/EventResponsePacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"
#include "support/BlockPool.h"

namespace NorvanePacketLibrary::Packets {

EventResponsePacket::EventResponsePacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::EventResponsePacket)} {}

EventResponsePacket::EventResponsePacket(ListPtr<Objects::Event> events)
    : EventResponsePacket{} {
    // Moves only the shared pointer; the events are not copied.
    Events = std::move(events);
}

void EventResponsePacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(Events);
}

void EventResponsePacket::Deserialize(IO::IStreamReader& reader) {
    // Builds a fresh list instead of refilling the old one, which others may still hold.
    Events = Support::MakePooled<List<Objects::Event>>(reader.ReadList<Objects::Event>());
}

} // namespace NorvanePacketLibrary::Packets
