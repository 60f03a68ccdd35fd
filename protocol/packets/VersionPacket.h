#pragma once

#include "protocol/objects/Version.h"
#include "protocol/packets/BasePacket.h"

#include <memory>

namespace NorvanePacketLibrary::Packets {

// Id 22: the client's version, sent once connected.
class VersionPacket : public BasePacket {
public:
    // Version absent.
    VersionPacket();
    // Fails with IO::ArgumentError ("version") for nullptr.
    explicit VersionPacket(std::shared_ptr<Objects::Version> version);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::shared_ptr<Objects::Version> Version;
};

} // namespace NorvanePacketLibrary::Packets
