/*
 * Declares a packet whose body is a single optional string and whose id is fixed by its
 * constructors.
 */
#pragma once

#include "protocol/packets/BasePacket.h"

#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets {

// Id 2.
class StartConnectionPacket : public BasePacket {
public:
    StartConnectionPacket();
    explicit StartConnectionPacket(std::string displayName);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    // Absent after default construction, until it is assigned or read.
    std::optional<std::string> DisplayName;
};

} // namespace NorvanePacketLibrary::Packets
