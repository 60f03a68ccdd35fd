#pragma once

#include "protocol/filters/DateFilter.h"
#include "protocol/packets/BasePacket.h"

#include <optional>
#include <vector>

namespace NorvanePacketLibrary::Packets {

// Id 19: asks for the short form of the events that match the filters. Body:
// a count byte, then one byte per filter.
class EventDurationRequestPacket : public BasePacket {
public:
    // Filters absent.
    EventDurationRequestPacket();
    explicit EventDurationRequestPacket(Filters::DateFilter filter);
    explicit EventDurationRequestPacket(std::vector<Filters::DateFilter> filters);

    // Fails with IO::ArgumentError ("Filters") when absent or longer than 255.
    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::optional<std::vector<Filters::DateFilter>> Filters;
};

} // namespace NorvanePacketLibrary::Packets
