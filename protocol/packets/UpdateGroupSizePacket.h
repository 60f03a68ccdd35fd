/*
 * Declares the packet for a change in a group: a name, two 16-bit numbers and the direction of the
 * change.
 */
#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets {

// Id 7: one member joined or left.
class UpdateGroupSizePacket : public BasePacket {
public:
    // Two bytes on the wire.
    enum class JoinOrLeftGroup : std::int32_t {
        // Serialize sends these numbers as they are, so renumbering them changes the wire format.
        Joined = 0,
        Left = 1,
    };

    UpdateGroupSizePacket();
    UpdateGroupSizePacket(std::string playerName, std::uint16_t identifier,
                          std::uint16_t startIndex, bool isLeave);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::optional<std::string> Name;
    std::uint16_t Identifier{0};
    std::uint16_t StartIndex{0};
    // A default-constructed packet therefore reads as a join.
    JoinOrLeftGroup JoinOrLeft{JoinOrLeftGroup::Joined};
};

} // namespace NorvanePacketLibrary::Packets
