/*
 * Writes and reads a packet body made of one optional string, Info, and nothing else, so both
 * methods have to keep to that single field.
 */
#include "protocol/packets/ServerSuccessMessagePacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

ServerSuccessMessagePacket::ServerSuccessMessagePacket()
    : BasePacket{static_cast<std::uint16_t>(Packets::ServerSuccessMessage)} {}

ServerSuccessMessagePacket::ServerSuccessMessagePacket(std::uint16_t id)
    : BasePacket{id} {}

// The id comes from the default constructor; a delegating constructor can have no other
// initializers, so Info is set in the body.
ServerSuccessMessagePacket::ServerSuccessMessagePacket(std::string message)
    : ServerSuccessMessagePacket{} {
    Info = std::move(message);
}

void ServerSuccessMessagePacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(Info);
}

void ServerSuccessMessagePacket::Deserialize(IO::IStreamReader& reader) {
    Info = reader.ReadString();
}

} // namespace NorvanePacketLibrary::Packets
