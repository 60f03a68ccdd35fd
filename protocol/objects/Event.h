#pragma once

#include "protocol/io/IStreamSerializable.h"
#include "protocol/objects/Vector2.h"
#include "support/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets::Objects {

// A planned period of play with the rules of its challenge. The field order is
// also the order of the signed text form, so it must not change.
class Event : public IO::IStreamSerializable {
public:
    // Name and AreaSize absent, times 0001-01-01T00:00:00 unmarked.
    Event() = default;
    Event(std::int32_t eventId, std::string name, std::uint16_t groupTargetCount,
          std::uint16_t groupTimeLimit, std::uint8_t runTargetLimit, std::uint16_t runTimeLimit,
          std::shared_ptr<Vector2> areaSize, float minTargetHeight, float maxTargetHeight,
          Support::DateTime startTime, Support::DateTime endTime);

    // The target heights an organiser may plan, metres above the floor,
    // inclusive: flags that every player can reach. A flag's pole needs half a
    // metre under its flag, and a phone held up at arm's length comes to about
    // 2 m for most people; the desktop player's phone goes lower and higher.
    static constexpr float LOWEST_PLAYABLE_HEIGHT = 0.5F;
    static constexpr float HIGHEST_PLAYABLE_HEIGHT = 2.0F;

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::int32_t EventId{0}; // 0 in a creation request
    std::optional<std::string> Name;
    std::uint16_t GroupTargetCount{0};
    std::uint16_t GroupTimeLimit{0}; // unit is the server's
    std::uint8_t RunTargetLimit{0};
    std::uint16_t RunTimeLimit{0}; // unit is the server's
    std::shared_ptr<Vector2> AreaSize;
    float MinTargetHeight{0.0F}; // metres above the floor
    float MaxTargetHeight{0.0F}; // metres above the floor
    Support::DateTime StartTime;
    Support::DateTime EndTime;
};

} // namespace NorvanePacketLibrary::Packets::Objects
