#pragma once

#include "protocol/io/IStreamSerializable.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace NorvanePacketLibrary::Packets::Objects {

// One player's accumulated runs. Times in seconds.
class PlayerRunResult : public IO::IStreamSerializable {
public:
    PlayerRunResult() = default;
    explicit PlayerRunResult(std::string playerName);

    // 0 before the first run.
    float AverageRunTime() const;
    // NaN never becomes the fastest time; RunCount wraps from 65535 to 0.
    void AddRunTime(float runTime);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::optional<std::string> PlayerName;
    float TotalRunTime{0.0F};
    // The largest finite float until a run is added.
    float FastestRunTime{std::numeric_limits<float>::max()};
    std::uint16_t RunCount{0};
};

} // namespace NorvanePacketLibrary::Packets::Objects
