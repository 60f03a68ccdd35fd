#pragma once

#include "protocol/objects/Event.h"
#include "protocol/packets/BasePacket.h"

#include <memory>
#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets {

// Id 15: the organiser's signed request to create an event.
class CreateEventPacket : public BasePacket {
public:
    // Both leave Signature absent.
    CreateEventPacket();
    explicit CreateEventPacket(std::shared_ptr<Objects::Event> event);

    // Base64 (28 characters) of HMAC-SHA1 over the UTF-8 of the event's text
    // form, keyed with the UTF-8 of `secret`. The packet is not changed and the
    // secret is not kept. Fails with IO::ArgumentError naming "Event" when the
    // event is absent and "secret" when the secret is absent or empty.
    std::string GenerateSignature(const std::optional<std::string>& secret) const;

    // An absent Signature is written as the empty string.
    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::shared_ptr<Objects::Event> Event;
    std::optional<std::string> Signature;
};

} // namespace NorvanePacketLibrary::Packets
