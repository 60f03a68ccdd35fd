/*
 * Carries a run's time and removed target count in a 5-byte body.
 */
#include "protocol/packets/RunFinishPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

RunFinishPacket::RunFinishPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::RunFinish)} {}

RunFinishPacket::RunFinishPacket(float time, std::uint8_t removedTargets)
    : RunFinishPacket{} {
    Time = time;
    RemovedTargets = removedTargets;
}

// Time comes first here but last in GroupMemberFinishedPacket, so the two bodies cannot share
// reading code; a change of order must be mirrored in Deserialize.
void RunFinishPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(Time);
    writer.Write(RemovedTargets);
}

void RunFinishPacket::Deserialize(IO::IStreamReader& reader) {
    Time = reader.ReadSingle();
    RemovedTargets = reader.ReadByte();
}

} // namespace NorvanePacketLibrary::Packets
