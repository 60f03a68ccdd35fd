/*
 * Carries a failure code in one byte, followed by a text. The constructors chain down to the one
 * that takes an id, so the text starts out present and Serialize has a string to write.
 */
#include "protocol/packets/ServerFailMessagePacket.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/Packets.h"

namespace NorvanePacketLibrary::Packets {

ServerFailMessagePacket::ServerFailMessagePacket()
    : ServerFailMessagePacket{static_cast<std::uint16_t>(Packets::ServerFailMessage)} {}

ServerFailMessagePacket::ServerFailMessagePacket(std::uint16_t id)
    : BasePacket{id}
    , TextMessage{std::string{}} {}

// Uses the code's own name as the text, which Reason then recognises and does not report.
ServerFailMessagePacket::ServerFailMessagePacket(FailMessage message)
    : ServerFailMessagePacket{message, ToString(message)} {}

// Gives the text only when it adds something to the code: an absent or empty text, or one equal to
// the name of Message, yields nullopt.
std::optional<std::string> ServerFailMessagePacket::Reason() const {
    if (!TextMessage || TextMessage->empty() || *TextMessage == ToString(Message)) {
        return std::nullopt;
    }
    return TextMessage;
}

ServerFailMessagePacket::ServerFailMessagePacket(FailMessage message, std::string textMessage)
    : ServerFailMessagePacket{} {
    Message = message;
    TextMessage = std::move(textMessage);
}

void ServerFailMessagePacket::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(static_cast<std::uint8_t>(Message));
    writer.Write(TextMessage);
}

void ServerFailMessagePacket::Deserialize(IO::IStreamReader& reader) {
    Message = static_cast<FailMessage>(reader.ReadByte());
    TextMessage = reader.ReadString();
}

} // namespace NorvanePacketLibrary::Packets
