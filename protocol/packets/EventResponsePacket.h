#pragma once

#include "protocol/objects/Event.h"
#include "protocol/packets/BasePacket.h"

namespace NorvanePacketLibrary::Packets {

// Id 17. The packet factory does not create it; nothing in the client asks for it.
class EventResponsePacket : public BasePacket {
public:
    // Events absent.
    EventResponsePacket();
    // Keeps the given list.
    explicit EventResponsePacket(ListPtr<Objects::Event> events);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    ListPtr<Objects::Event> Events;
};

} // namespace NorvanePacketLibrary::Packets
