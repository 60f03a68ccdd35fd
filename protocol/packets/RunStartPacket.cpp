/*
 * Carries a run's time limit, a player identifier and a list of targets. The list comes last in
 * the body, after the two fixed-size fields, and both directions keep that order.
 */
#include "protocol/packets/RunStartPacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"
#include "support/BlockPool.h"

namespace NorvanePacketLibrary::Packets {

RunStartPacket::RunStartPacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::RunStart)} {}

RunStartPacket::RunStartPacket(float maxCompletionTime, std::uint16_t playerID,
                               std::span<const std::shared_ptr<Objects::Target>> targets)
    : RunStartPacket{} {
    MaxCompletionTime = maxCompletionTime;
    PlayerID = playerID;
    // An empty span still gives a list, with no elements, whereas the default constructor leaves
    // Targets absent.
    Targets = Support::MakePooled<List<Objects::Target>>(targets.begin(), targets.end());
}

void RunStartPacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(MaxCompletionTime);
    writer.Write(PlayerID);
    writer.Write(Targets);
}

void RunStartPacket::Deserialize(IO::IStreamReader& reader) {
    MaxCompletionTime = reader.ReadSingle();
    PlayerID = reader.ReadUInt16();
    // Puts a new list in place of any earlier one, so reading into a used packet does not append.
    Targets = Support::MakePooled<List<Objects::Target>>(reader.ReadList<Objects::Target>());
}

} // namespace NorvanePacketLibrary::Packets
