/*
 * Declares a serialisable pair of group name and time in seconds.
 */
#pragma once

#include "protocol/io/IStreamSerializable.h"

#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets::Objects {

// One entry of an event's high-score list.
class GroupResult : public IO::IStreamSerializable {
public:
    GroupResult() = default;
    GroupResult(std::string groupName, float totalTimeSeconds);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    // Absent after default construction, which differs from an empty name, though the text writer
    // renders both as nothing.
    std::optional<std::string> GroupName;
    float TotalTimeSeconds{0.0F};
};

} // namespace NorvanePacketLibrary::Packets::Objects
