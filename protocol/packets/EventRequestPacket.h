#pragma once

#include "protocol/filters/DateFilter.h"
#include "protocol/packets/BasePacket.h"

#include <optional>
#include <vector>

namespace NorvanePacketLibrary::Packets {

// Id 16; the same body as EventDurationRequestPacket: a count byte, then one
// byte per filter.
class EventRequestPacket : public BasePacket {
public:
    // Filters absent.
    EventRequestPacket();
    explicit EventRequestPacket(Filters::DateFilter filter);
    explicit EventRequestPacket(std::vector<Filters::DateFilter> filters);

    // Fails with IO::ArgumentError ("Filters") when absent or longer than 255.
    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::optional<std::vector<Filters::DateFilter>> Filters;
};

} // namespace NorvanePacketLibrary::Packets
