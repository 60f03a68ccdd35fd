#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets {

// Id 6: the server refused a request.
class ServerFailMessagePacket : public BasePacket {
public:
    // One byte on the wire.
    enum class FailMessage : std::int32_t {
        InvalidRequest = 0,
        InvalidKey = 1,
        DuplicateGroupName = 2,
        VersionOutOfDate = 3,
        InvalidSignature = 4,
        GroupIsFull = 5,
    };

    ServerFailMessagePacket(); // id 6
    // TextMessage empty.
    explicit ServerFailMessagePacket(std::uint16_t id);
    // TextMessage is the member's name.
    explicit ServerFailMessagePacket(FailMessage message);
    ServerFailMessagePacket(FailMessage message, std::string textMessage);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    // The server's own words on why, for a person to read: TextMessage,
    // unless it is empty or only the fail message's name.
    std::optional<std::string> Reason() const;

    FailMessage Message{FailMessage::InvalidRequest};
    std::optional<std::string> TextMessage;
};

} // namespace NorvanePacketLibrary::Packets
