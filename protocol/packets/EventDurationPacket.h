#pragma once

#include "protocol/packets/BasePacket.h"
#include "support/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets {

// Id 18: the short form of an event. It travels only as an element of
// EventDurationResponsePacket, where just its fields are written.
class EventDurationPacket : public BasePacket {
public:
    EventDurationPacket();
    EventDurationPacket(std::int32_t eventId, std::string name, Support::DateTime startTime,
                        Support::DateTime endTime);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::int32_t EventId{0};
    std::optional<std::string> Name;
    Support::DateTime StartTime;
    Support::DateTime EndTime;
};

} // namespace NorvanePacketLibrary::Packets
