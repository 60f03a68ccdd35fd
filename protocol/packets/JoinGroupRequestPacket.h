#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets {

// Id 4.
class JoinGroupRequestPacket : public BasePacket {
public:
    JoinGroupRequestPacket();
    JoinGroupRequestPacket(std::string groupKey, std::string playerName,
                           std::uint16_t playerIdentifier = 0);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::optional<std::string> GroupKey; // without a leading "#"
    std::optional<std::string> PlayerName;
    // 0 for a first join; on a rejoin after a reconnect, the identifier the
    // player had in the group.
    std::uint16_t PlayerIdentifier{0};
};

} // namespace NorvanePacketLibrary::Packets
