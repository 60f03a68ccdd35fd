// A group's snapshot for the store: the group as the server must find it
// after a restart, in the protocol's own binary codec. The format carries a
// version byte; a snapshot of another version or cut short does not restore.

#include "devserver/Group.h"
#include "protocol/io/BinaryStreamReader.h"
#include "protocol/io/BinaryStreamWriter.h"
#include "protocol/io/Errors.h"

#include <algorithm>
#include <utility>

namespace DevServer {

using namespace NorvanePacketLibrary::Packets;
using NorvanePacketLibrary::IO::FormatError;
using NorvanePacketLibrary::IO::MemoryStream;
using NorvanePacketLibrary::IO::Impl::BinaryStreamReader;
using NorvanePacketLibrary::IO::Impl::BinaryStreamWriter;

namespace {

// Restore reads fields by position alone, so any change to their order or types needs a new number
// here.
constexpr std::uint8_t SNAPSHOT_FORMAT = 1;

// Writes a presence flag and, only if it is true, the value. ReadOptional reads the same two steps
// and gives null for false.
template <class T>
void WriteOptional(BinaryStreamWriter& writer, const std::shared_ptr<T>& value) {
    writer.Write(value != nullptr);
    if (value) {
        writer.Write(*value);
    }
}

template <class T>
std::shared_ptr<T> ReadOptional(BinaryStreamReader& reader) {
    return reader.ReadBoolean() ? reader.ReadSerializable<T>() : nullptr;
}

// A count of a list that the group keeps short.
std::size_t ReadCount(BinaryStreamReader& reader, std::size_t most) {
    const std::int32_t count = reader.ReadInt32();
    // The bound is checked before any entry is read, so a damaged count cannot start a long loop.
    if (count < 0 || static_cast<std::size_t>(count) > most) {
        throw FormatError("A group snapshot holds a list of " + std::to_string(count) +
                          " entries; at most " + std::to_string(most) + " are kept");
    }
    return static_cast<std::size_t>(count);
}

} // namespace

// The order of the writes is the format, and Restore must read in the same order. A member's
// LostAt is left out, so a change to it alone yields the same bytes and Lobby::Save queues nothing
// for it.
std::vector<std::uint8_t> Group::Snapshot() const {
    MemoryStream stream;
    {
        BinaryStreamWriter writer{stream};
        writer.Write(SNAPSHOT_FORMAT);
        writer.Write(name);
        writer.Write(event);
        writer.Write(removedTargets);
        writer.Write(runningTime);
        writer.Write(lastRunnerStartIndex);
        writer.Write(static_cast<std::int32_t>(members.size()));
        for (const Member& m : members) {
            writer.Write(m.Identifier);
            writer.Write(m.StartIndex);
            writer.Write(m.Name);
            writer.Write(static_cast<std::uint16_t>(m.State));
            writer.Write(m.HasHeardAnswer);
            // Dereferenced without a test: each member must hold a result object.
            writer.Write(*m.Results);
            WriteOptional(writer, m.LastFinish);
            // latestFinish can be the same object as a member's LastFinish. The flag marks that
            // member, so Restore can let both pointers share one packet again instead of storing
            // it twice.
            writer.Write(m.LastFinish != nullptr && m.LastFinish == latestFinish);
        }
        writer.Write(static_cast<std::int32_t>(departedResults.size()));
        for (const auto& results : departedResults) {
            writer.Write(*results);
        }
        writer.Write(run.has_value());
        if (run) {
            writer.Write(run->RunnerIdentifier);
            writer.Write(run->TargetCount);
            writer.Write(run->TimeLimit);
            writer.Write(run->StartedAt);
            // The time follows only if there is one. Restore fills a missing one with StartedAt,
            // so a restored run always has a LostAt and its next snapshot can differ from the one
            // it came from.
            writer.Write(run->LostAt.has_value());
            if (run->LostAt) {
                writer.Write(*run->LostAt);
            }
            writer.Write(*run->Start);
        }
        WriteOptional(writer, finishedPacket);
    }
    return stream.TakeBuffer();
}

// Builds the group in a local pointer and returns it only after the last check, so an exception on
// the way destroys the partial group. The Lobby constructor catches it and drops that group alone.
std::unique_ptr<Group> Group::Restore(std::string key, std::span<const std::uint8_t> snapshot,
                                      IPacketSink& sink, Log log, Support::DateTime now) {
    MemoryStream stream{std::vector<std::uint8_t>(snapshot.begin(), snapshot.end())};
    BinaryStreamReader reader{stream};
    if (const std::uint8_t format = reader.ReadByte(); format != SNAPSHOT_FORMAT) {
        throw FormatError("A group snapshot of format " + std::to_string(format) + ", not " +
                          std::to_string(SNAPSHOT_FORMAT));
    }
    std::string name = reader.ReadString();
    auto event = reader.ReadSerializable<Objects::Event>();
    if (!event->AreaSize) {
        throw FormatError("A group snapshot's event has no area");
    }
    auto group = std::make_unique<Group>(std::move(key), std::move(name), std::move(*event), sink,
                                         std::move(log));
    group->removedTargets = reader.ReadUInt16();
    group->runningTime = reader.ReadSingle();
    group->lastRunnerStartIndex = reader.ReadUInt16();
    const std::size_t memberCount = ReadCount(reader, MAX_MEMBERS);
    for (std::size_t i = 0; i < memberCount; ++i) {
        Member member;
        member.Identifier = reader.ReadUInt16();
        member.StartIndex = reader.ReadUInt16();
        member.Name = reader.ReadString();
        member.State = static_cast<PlayerState>(reader.ReadUInt16());
        member.HasHeardAnswer = reader.ReadBoolean();
        member.Results = reader.ReadSerializable<Objects::PlayerRunResult>();
        member.LastFinish = ReadOptional<GroupMemberFinishedPacket>(reader);
        if (reader.ReadBoolean()) {
            group->latestFinish = member.LastFinish;
        }
        // Nobody is connected right after a restart. Each member counts as lost from now, so the
        // time for coming back starts with the restart and not with the moment the server went
        // down.
        member.LostAt = now;
        // Start indices must run 1, 2, 3 in list order: the entry at i = 1 needs StartIndex 2.
        // Identifier 0 is refused because a join request uses it for "no identifier". The lookup
        // sees the members added so far, so a duplicate is caught at its second appearance.
        if (member.Identifier == 0 || member.StartIndex != i + 1 ||
            group->FindByIdentifier(member.Identifier) != nullptr) {
            throw FormatError("A group snapshot's members are not numbered one after the other");
        }
        group->members.push_back(std::move(member));
    }
    const std::size_t departedCount = ReadCount(reader, MAX_DEPARTED_RESULTS);
    for (std::size_t i = 0; i < departedCount; ++i) {
        group->departedResults.push_back(reader.ReadSerializable<Objects::PlayerRunResult>());
    }
    if (reader.ReadBoolean()) {
        Run run;
        run.RunnerIdentifier = reader.ReadUInt16();
        run.TargetCount = reader.ReadByte();
        run.TimeLimit = reader.ReadSingle();
        run.StartedAt = reader.ReadDateTime();
        // When the server went down during the run is not known: the
        // runner's report counts as if the server had seen none of it.
        run.LostAt = reader.ReadBoolean() ? reader.ReadDateTime() : run.StartedAt;
        run.Start = reader.ReadSerializable<RunStartPacket>();
        // This lookup works only because the members were read before the run.
        if (group->FindByIdentifier(run.RunnerIdentifier) == nullptr) {
            throw FormatError("A group snapshot's runner is not a member");
        }
        group->run = std::move(run);
    }
    group->finishedPacket = ReadOptional<GroupFinishedPacket>(reader);
    // Bytes left over mean that the reads did not match what was written, so the group is refused
    // although every field could be read.
    if (stream.Remaining() != 0) {
        throw FormatError("A group snapshot has " + std::to_string(stream.Remaining()) +
                          " bytes beyond its end");
    }
    return group;
}

} // namespace DevServer
