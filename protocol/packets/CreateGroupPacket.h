/*
 * Declares the packet that asks for a new group with a name, a player name and the id of an event.
 */
#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets {

// Id 13.
class CreateGroupPacket : public BasePacket {
public:
    // Leaves both strings absent and EventId 0.
    CreateGroupPacket();
    CreateGroupPacket(std::string name, std::string playerName, std::int32_t eventId);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::optional<std::string> Name;
    std::optional<std::string> PlayerName;
    std::int32_t EventId{0};
};

} // namespace NorvanePacketLibrary::Packets
