/*
 * Fills and transfers the short form of an event: id, name, start and end. Serialize and
 * Deserialize must keep the same field order, because nothing in the body marks where a field
 * belongs.
 */
#include "protocol/packets/EventDurationPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

EventDurationPacket::EventDurationPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::EventDurationPacket)} {}

// The times are stored as given; no check is made that the start comes before the end.
EventDurationPacket::EventDurationPacket(std::int32_t eventId, std::string name,
                                         Support::DateTime startTime, Support::DateTime endTime)
    : EventDurationPacket{} {
    EventId = eventId;
    Name = std::move(name);
    StartTime = startTime;
    EndTime = endTime;
}

void EventDurationPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(EventId);
    writer.Write(Name);
    writer.Write(StartTime);
    writer.Write(EndTime);
}

// Fields are assigned one by one, so a read that throws leaves the earlier ones already replaced.
void EventDurationPacket::Deserialize(IO::IStreamReader& reader) {
    EventId = reader.ReadInt32();
    Name = reader.ReadString();
    StartTime = reader.ReadDateTime();
    EndTime = reader.ReadDateTime();
}

} // namespace NorvanePacketLibrary::Packets
