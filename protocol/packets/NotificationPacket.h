#pragma once

#include "protocol/packets/BasePacket.h"

#include <cstdint>

namespace NorvanePacketLibrary::Packets {

// Id 23: something the client tells the server.
class NotificationPacket : public BasePacket {
public:
    // Two bytes on the wire.
    enum class Notification : std::int32_t {
        TryRejoinAfterFinish = 0,
        LeaveGroupAfterFinish = 1,
    };

    NotificationPacket();
    explicit NotificationPacket(Notification notification);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    Notification Reason{Notification::TryRejoinAfterFinish};
};

} // namespace NorvanePacketLibrary::Packets
