/*
 * Carries a single enum value as its whole body, narrowed to 16 bits for writing and widened again
 * on reading.
 */
#include "protocol/packets/NotificationPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

NotificationPacket::NotificationPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::NotificationPacket)} {}

NotificationPacket::NotificationPacket(Notification notification)
    : NotificationPacket{} {
    Reason = notification;
}

void NotificationPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(static_cast<std::uint16_t>(Reason));
}

void NotificationPacket::Deserialize(IO::IStreamReader& reader) {
    // The cast checks nothing: a received 7 is stored as 7, so code that switches on Reason must
    // expect values without an enumerator.
    Reason = static_cast<Notification>(reader.ReadUInt16());
}

} // namespace NorvanePacketLibrary::Packets
