/*
 * Keeps running totals for one player, from which the average is derived on demand, and streams
 * them in a fixed field order. Runs of 12 and 10 seconds give total 22, fastest 10, count 2 and
 * average 11.
 */
#include "protocol/objects/PlayerRunResult.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"

namespace NorvanePacketLibrary::Packets::Objects {

PlayerRunResult::PlayerRunResult(std::string playerName)
    : PlayerName{std::move(playerName)} {}

float PlayerRunResult::AverageRunTime() const {
    return RunCount == 0 ? 0.0F : TotalRunTime / static_cast<float>(RunCount);
}

void PlayerRunResult::AddRunTime(float runTime) {
    TotalRunTime += runTime;
    if (runTime < FastestRunTime) {
        FastestRunTime = runTime;
    }
    ++RunCount;
}

// The average is not written; a receiver computes it from the total and the count.
void PlayerRunResult::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(PlayerName);
    writer.Write(TotalRunTime);
    writer.Write(FastestRunTime);
    writer.Write(RunCount);
}

void PlayerRunResult::Deserialize(IO::IStreamReader& reader) {
    PlayerName = reader.ReadString();
    TotalRunTime = reader.ReadSingle();
    FastestRunTime = reader.ReadSingle();
    RunCount = reader.ReadUInt16();
}

} // namespace NorvanePacketLibrary::Packets::Objects
