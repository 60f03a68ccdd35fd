#pragma once

#include "protocol/packets/BasePacket.h"
#include "protocol/packets/EventDurationPacket.h"

namespace NorvanePacketLibrary::Packets {

// Id 20: the events that match a request's filters; the lobby shows the first.
class EventDurationResponsePacket : public BasePacket {
public:
    // EventDurations absent.
    EventDurationResponsePacket();
    // Keeps the given list.
    explicit EventDurationResponsePacket(ListPtr<EventDurationPacket> eventDurations);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    ListPtr<EventDurationPacket> EventDurations;
};

} // namespace NorvanePacketLibrary::Packets
