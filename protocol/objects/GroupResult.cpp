/*
 * Writes and reads a group's name and its total time, name first; both methods must keep that
 * order, since nothing in the stream tells the fields apart.
 */
#include "protocol/objects/GroupResult.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"

namespace NorvanePacketLibrary::Packets::Objects {

GroupResult::GroupResult(std::string groupName, float totalTimeSeconds)
    : GroupName{std::move(groupName)}
    , TotalTimeSeconds{totalTimeSeconds} {}

void GroupResult::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(GroupName);
    writer.Write(TotalTimeSeconds);
}

void GroupResult::Deserialize(IO::IStreamReader& reader) {
    GroupName = reader.ReadString();
    TotalTimeSeconds = reader.ReadSingle();
}

} // namespace NorvanePacketLibrary::Packets::Objects
