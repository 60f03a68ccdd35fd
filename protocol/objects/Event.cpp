/*
 * Carries an event's settings between memory and a stream. Serialize and Deserialize walk the same
 * fields in the same order, and no names or tags are written, so a field moved, added or retyped
 * in one must change in the other too.
 */
#include "protocol/objects/Event.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"

namespace NorvanePacketLibrary::Packets::Objects {

// The area size is shared with the caller, not copied, so later changes to that Vector2 show here.
Event::Event(std::int32_t eventId, std::string name, std::uint16_t groupTargetCount,
             std::uint16_t groupTimeLimit, std::uint8_t runTargetLimit, std::uint16_t runTimeLimit,
             std::shared_ptr<Vector2> areaSize, float minTargetHeight, float maxTargetHeight,
             Support::DateTime startTime, Support::DateTime endTime)
    : EventId{eventId}
    , Name{std::move(name)}
    , GroupTargetCount{groupTargetCount}
    , GroupTimeLimit{groupTimeLimit}
    , RunTargetLimit{runTargetLimit}
    , RunTimeLimit{runTimeLimit}
    , AreaSize{std::move(areaSize)}
    , MinTargetHeight{minTargetHeight}
    , MaxTargetHeight{maxTargetHeight}
    , StartTime{startTime}
    , EndTime{endTime} {}

// The text writer renders these same calls as the signed text form.
void Event::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(EventId);
    writer.Write(Name);
    // Field types shape the signed text: 65 gives "A" for this ushort, "A1" for the byte
    // RunTargetLimit and "65" for EventId.
    writer.Write(GroupTargetCount);
    writer.Write(GroupTimeLimit);
    writer.Write(RunTargetLimit);
    writer.Write(RunTimeLimit);
    writer.Write(AreaSize);
    writer.Write(MinTargetHeight);
    writer.Write(MaxTargetHeight);
    writer.Write(StartTime);
    writer.Write(EndTime);
}

// Fields are assigned one by one, so a read that throws midway leaves the earlier ones already
// replaced.
void Event::Deserialize(IO::IStreamReader& reader) {
    EventId = reader.ReadInt32();
    Name = reader.ReadString();
    GroupTargetCount = reader.ReadUInt16();
    GroupTimeLimit = reader.ReadUInt16();
    RunTargetLimit = reader.ReadByte();
    RunTimeLimit = reader.ReadUInt16();
    AreaSize = reader.ReadVector2();
    MinTargetHeight = reader.ReadSingle();
    MaxTargetHeight = reader.ReadSingle();
    StartTime = reader.ReadDateTime();
    EndTime = reader.ReadDateTime();
}

} // namespace NorvanePacketLibrary::Packets::Objects
