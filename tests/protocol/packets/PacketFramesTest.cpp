// The exact frames of every packet, and each frame read back by the packet
// reader into a packet of the same class that writes the same frame again.
#include "FrameTesting.h"
#include "protocol/io/Errors.h"
#include "protocol/packets/CreateEventPacket.h"
#include "protocol/packets/CreateGroupPacket.h"
#include "protocol/packets/EnumNames.h"
#include "protocol/packets/EventDurationPacket.h"
#include "protocol/packets/EventDurationRequestPacket.h"
#include "protocol/packets/EventDurationResponsePacket.h"
#include "protocol/packets/EventRequestPacket.h"
#include "protocol/packets/EventResponsePacket.h"
#include "protocol/packets/GroupFinishedPacket.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/GroupMemberFinishedPacket.h"
#include "protocol/packets/GroupMemberStatePacket.h"
#include "protocol/packets/JoinGroupRequestPacket.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/PacketFactory.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/ServerFailMessagePacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "protocol/packets/StartConnectionPacket.h"
#include "protocol/packets/UpdateGroupSizePacket.h"
#include "protocol/packets/VersionPacket.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace {

using namespace NorvanePacketLibrary;
using namespace NorvanePacketLibrary::Packets;
using namespace FrameTesting;
using Filters::DateFilter;
using Support::DateTime;
using Support::DateTimeKind;

// One row of a frame table. Make builds a fresh packet on each call, so tests that share a table
// cannot affect each other through a packet. Hex is the whole frame, header included, and Name
// labels failures.
struct FrameCase {
    const char* Name;
    std::function<std::shared_ptr<BasePacket>()> Make;
    const char* Hex;
};

// The event's 48 bytes appear unchanged in the CreateEvent and EventResponse expectations, so a
// new value here means new hex there. The times travel as 64-bit Unix milliseconds: 10:00 UTC is
// 1714557600000, or 0x018F3398C100, which is written as 00 C1 98 33 8F 01 00 00. The end is two
// hours, 0x6DDD00 milliseconds, later.
std::shared_ptr<Objects::Event> DemoEvent() {
    return std::make_shared<Objects::Event>(
        12, "Demo", 40, 600, 10, 120, std::make_shared<Objects::Vector2>(4.0F, 3.0F), 0.5F, 1.25F,
        DateTime::FromCivil(2024, 5, 1, 10, 0, 0, 0, DateTimeKind::Utc),
        DateTime::FromCivil(2024, 5, 1, 12, 0, 0, 0, DateTimeKind::Utc));
}

// Used both as a packet of its own and as a list element. Its body is 24 bytes: 4 for the id, 4
// for the length byte and "Run", and 8 for each time, with 1000 ms written as E8 03 and six zeros.
std::shared_ptr<EventDurationPacket> RunDuration() {
    return std::make_shared<EventDurationPacket>(7, "Run", DateTime::FromUnixMilliseconds(0),
                                                 DateTime::FromUnixMilliseconds(1000));
}

// A frame is a little-endian 16-bit size that counts its own 4-byte header, a 16-bit id, then the
// body. "07 00 01 00 02 6F 6B" is 7 bytes long, has id 1 and holds one string: length 2, then
// "ok". Lists in these bodies start with a 32-bit count. The table is static, so it is built on
// the first call and the returned reference stays valid.
const std::vector<FrameCase>& ConnectionAndGroupFrames() {
    static const std::vector<FrameCase> cases{
        {"ServerSuccessMessage", [] { return std::make_shared<ServerSuccessMessagePacket>("ok"); },
         "07 00 01 00 02 6F 6B"},
        {"StartConnection", [] { return std::make_shared<StartConnectionPacket>("Ann"); },
         "08 00 02 00 03 41 6E 6E"},
        {"Version 1.2.3.4",
         [] {
             return std::make_shared<VersionPacket>(std::make_shared<Objects::Version>(1, 2, 3, 4));
         },
         "14 00 16 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"},
        {"ServerFailMessage GroupIsFull",
         [] {
             return std::make_shared<ServerFailMessagePacket>(
                 ServerFailMessagePacket::FailMessage::GroupIsFull);
         },
         "11 00 06 00 05 0B 47 72 6F 75 70 49 73 46 75 6C 6C"},
        {"JoinGroupRequest first join",
         [] { return std::make_shared<JoinGroupRequestPacket>("AB12", "Ann"); },
         "0F 00 04 00 04 41 42 31 32 03 41 6E 6E 00 00"},
        {"JoinGroupRequest rejoin",
         [] { return std::make_shared<JoinGroupRequestPacket>("AB12", "Ann", 0x0107); },
         "0F 00 04 00 04 41 42 31 32 03 41 6E 6E 07 01"},
        {"CreateGroup", [] { return std::make_shared<CreateGroupPacket>("G", "Bo", 12); },
         "0D 00 0D 00 01 47 02 42 6F 0C 00 00 00"},
        {"GroupInformation one member",
         [] {
             // This member becomes 03 41 6E 6E 03 00 01 00 02 00: the name, two 16-bit numbers and
             // the state, where Ready is 2. It follows the list count 01 00 00 00 in the middle of
             // the frame, before the remaining group fields.
             const List<GroupInformationPacket::PlayerModel> members{
                 std::make_shared<GroupInformationPacket::PlayerModel>("Ann", 3, 1,
                                                                       PlayerState::Ready)};
             return std::make_shared<GroupInformationPacket>(
                 "G", "K1", 10, 60.0F, members, 2, 12.5F, 3,
                 std::make_shared<Objects::Vector2>(4.0F, 3.0F));
         },
         "2D 00 05 00 01 47 02 4B 31 0A 00 00 00 70 42 01 00 00 00 03 41 6E 6E 03 00 01 00 02 00 "
         "02 00 00 00 48 41 03 00 00 00 80 40 00 00 40 40"},
        {"GroupInformation no members",
         [] {
             return std::make_shared<GroupInformationPacket>(
                 "G", "K", 0, 0.0F, List<GroupInformationPacket::PlayerModel>{}, 0, 0.0F, 0,
                 std::make_shared<Objects::Vector2>());
         },
         "22 00 05 00 01 47 01 4B 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00"},
        {"UpdateGroupSize left",
         [] { return std::make_shared<UpdateGroupSizePacket>("Ann", 3, 1, true); },
         "0E 00 07 00 03 41 6E 6E 03 00 01 00 01 00"},
        {"UpdateGroupSize joined",
         [] { return std::make_shared<UpdateGroupSizePacket>("Ann", 3, 1, false); },
         "0E 00 07 00 03 41 6E 6E 03 00 01 00 00 00"},
        {"PlayerState Ready",
         [] { return std::make_shared<PlayerStatePacket>(PlayerState::Ready); },
         "06 00 08 00 02 00"},
        {"GroupMemberState state first, identifier first on the wire",
         [] { return std::make_shared<GroupMemberStatePacket>(PlayerState::Running, 5); },
         "08 00 09 00 05 00 03 00"},
        {"RunStart one target",
         [] {
             // Three different coordinates, one of them negative, make a swapped axis or a lost
             // sign visible: 00 00 80 3F is 1.0, 00 00 00 3F is 0.5 and 00 00 00 C0 is -2.0.
             const List<Objects::Target> targets{
                 std::make_shared<Objects::Target>(1.0F, 0.5F, -2.0F)};
             return std::make_shared<RunStartPacket>(30.0F, 2, targets);
         },
         "1A 00 0A 00 00 00 F0 41 02 00 01 00 00 00 00 00 80 3F 00 00 00 3F 00 00 00 C0"},
        {"RunStart no targets",
         [] { return std::make_shared<RunStartPacket>(30.0F, 2, List<Objects::Target>{}); },
         "0E 00 0A 00 00 00 F0 41 02 00 00 00 00 00"},
        {"RunFinish", [] { return std::make_shared<RunFinishPacket>(42.5F, 7); },
         "09 00 0C 00 00 00 2A 42 07"},
        {"GroupMemberFinished",
         [] { return std::make_shared<GroupMemberFinishedPacket>(5, 7, 42.5F); },
         "0B 00 0B 00 05 00 07 00 00 2A 42"},
        {"GroupFinished",
         [] {
             auto ann = std::make_shared<Objects::PlayerRunResult>("Ann");
             // One run of 10 seconds shows up in three fields after the name: two floats of 10.0
             // (00 00 20 41 twice) and a 16-bit 1. The player without a run in the next case has
             // 0.0, the largest float and 0 in the same places.
             ann->AddRunTime(10.0F);
             return std::make_shared<GroupFinishedPacket>(
                 std::make_shared<List<Objects::PlayerRunResult>>(
                     List<Objects::PlayerRunResult>{ann}),
                 std::make_shared<List<Objects::GroupResult>>(List<Objects::GroupResult>{
                     std::make_shared<Objects::GroupResult>("Top", 95.5F)}),
                 10.0F, 5);
         },
         "28 00 15 00 01 00 00 00 03 41 6E 6E 00 00 20 41 00 00 20 41 01 00 00 00 20 41 05 00 01 "
         "00 "
         "00 00 03 54 6F 70 00 00 BF 42"},
        {"GroupFinished player without a run keeps the largest float",
         [] {
             // The null high score list is written as a count of zero, because the constructor
             // puts an empty list in its place. The frame therefore ends in 00 00 00 00 instead of
             // failing.
             return std::make_shared<GroupFinishedPacket>(
                 std::make_shared<List<Objects::PlayerRunResult>>(List<Objects::PlayerRunResult>{
                     std::make_shared<Objects::PlayerRunResult>("Bo")}),
                 nullptr, 0.0F, 0);
         },
         "1F 00 15 00 01 00 00 00 02 42 6F 00 00 00 00 FF FF 7F 7F 00 00 00 00 00 00 00 00 00 00 "
         "00 00"},
        {"GroupFinished empty", [] { return std::make_shared<GroupFinishedPacket>(); },
         "12 00 15 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"Notification LeaveGroupAfterFinish",
         [] {
             return std::make_shared<NotificationPacket>(
                 NotificationPacket::Notification::LeaveGroupAfterFinish);
         },
         "06 00 17 00 01 00"},
    };
    return cases;
}

// Filter arrays differ from the lists in this table: their count is one byte and each filter is
// one byte, so Current and Next become 02 01 04. An empty list of events still takes four count
// bytes.
const std::vector<FrameCase>& EventFrames() {
    static const std::vector<FrameCase> cases{
        {"EventDurationRequest Current+Next",
         [] {
             return std::make_shared<EventDurationRequestPacket>(
                 std::vector{DateFilter::Current, DateFilter::Next});
         },
         "07 00 13 00 02 01 04"},
        {"EventDurationRequest no filters",
         [] { return std::make_shared<EventDurationRequestPacket>(std::vector<DateFilter>{}); },
         "05 00 13 00 00"},
        {"EventRequest one filter",
         [] { return std::make_shared<EventRequestPacket>(DateFilter::History); },
         "06 00 10 00 01 03"},
        {"EventDuration", [] { return RunDuration(); },
         "1C 00 12 00 07 00 00 00 03 52 75 6E 00 00 00 00 00 00 00 00 E8 03 00 00 00 00 00 00"},
        {"EventDurationResponse empty",
         [] {
             return std::make_shared<EventDurationResponsePacket>(
                 std::make_shared<List<EventDurationPacket>>());
         },
         "08 00 14 00 00 00 00 00"},
        {"EventDurationResponse one event",
         [] {
             // An event inside a list is written as its body alone, with no size or id of its own.
             // The frame is therefore 4 + 4 + 24 = 32 bytes, or 0x20: header, count and the body
             // from RunDuration.
             return std::make_shared<EventDurationResponsePacket>(
                 std::make_shared<List<EventDurationPacket>>(
                     List<EventDurationPacket>{RunDuration()}));
         },
         "20 00 14 00 01 00 00 00 07 00 00 00 03 52 75 6E 00 00 00 00 00 00 00 00 E8 03 00 00 00 "
         "00 "
         "00 00"},
        {"CreateEvent without signature writes an empty one",
         [] { return std::make_shared<CreateEventPacket>(DemoEvent()); },
         "35 00 0F 00 0C 00 00 00 04 44 65 6D 6F 28 00 58 02 0A 78 00 00 00 80 40 00 00 40 40 00 "
         "00 "
         "00 3F 00 00 A0 3F 00 C1 98 33 8F 01 00 00 00 9E 06 34 8F 01 00 00 00"},
        {"CreateEvent with signature",
         [] {
             auto packet = std::make_shared<CreateEventPacket>(DemoEvent());
             // The signature follows the event as a length-prefixed string. Two characters make
             // the frame two bytes longer than the one without a signature, 0x37 instead of 0x35.
             packet->Signature = "s=";
             return packet;
         },
         "37 00 0F 00 0C 00 00 00 04 44 65 6D 6F 28 00 58 02 0A 78 00 00 00 80 40 00 00 40 40 00 "
         "00 "
         "00 3F 00 00 A0 3F 00 C1 98 33 8F 01 00 00 00 9E 06 34 8F 01 00 00 02 73 3D"},
    };
    return cases;
}

// Checks both directions for each row: the built packet must write the expected bytes, and those
// bytes must read back into an equal packet. A failed ASSERT returns from this helper, so the rows
// after it are not run.
void ExpectFramesAndRoundTrip(const std::vector<FrameCase>& cases) {
    for (const FrameCase& frameCase : cases) {
        SCOPED_TRACE(frameCase.Name);
        const std::shared_ptr<BasePacket> packet = frameCase.Make();
        const Bytes expected = FromHex(frameCase.Hex);
        // Comparing hex text instead of byte vectors makes a mismatch readable in the test log.
        // This check is fatal because the rest of the loop reads the expected bytes back.
        ASSERT_EQ(ToHex(Frame(*packet)), ToHex(expected));

        // A new reader for each row keeps bytes left by one bad frame from disturbing the next.
        RecordingReader reader;
        reader.Feed(expected);
        ASSERT_EQ(reader.Received.size(), 1U);
        // Applied to a reference to a polymorphic class, typeid gives the class of the actual
        // object, so the comparison below tells the derived packets apart even though both sides
        // are BasePacket.
        const BasePacket& received = *reader.Received.front();
        EXPECT_EQ(typeid(received), typeid(*packet));
        EXPECT_EQ(received.Id, packet->Id);
        // Writing the received packet again covers the fields without naming them: a value lost or
        // changed while reading alters the bytes.
        EXPECT_EQ(ToHex(Frame(received)), ToHex(expected));
    }
}

TEST(PacketFrames, ConnectionAndGroupPackets) {
    ExpectFramesAndRoundTrip(ConnectionAndGroupFrames());
}

TEST(PacketFrames, EventPackets) {
    ExpectFramesAndRoundTrip(EventFrames());
}

// One writer kept across every packet kind, as a sender keeps it, with a
// refused packet between two frames: each frame is the one ToByteArray makes,
// and the refused packet leaves nothing behind.
TEST(FrameWriter, AppendsTheFramesOfToByteArrayBackToBack) {
    // A copy, since the table itself is shared and const, and the event rows are appended to it
    // here.
    std::vector<FrameCase> cases = ConnectionAndGroupFrames();
    const std::vector<FrameCase>& eventCases = EventFrames();
    cases.insert(cases.end(), eventCases.begin(), eventCases.end());
    // Kept outside the loop on purpose: state left by one packet would show up in the bytes of a
    // later one.
    FrameWriter frames;
    Bytes expected;
    for (const FrameCase& frameCase : cases) {
        SCOPED_TRACE(frameCase.Name);
        const std::shared_ptr<BasePacket> packet = frameCase.Make();
        const Bytes frame = Frame(*packet);
        // Append returns the size of the frame it has just added, not the total held so far.
        EXPECT_EQ(frames.Append(*packet), frame.size());
        expected.insert(expected.end(), frame.begin(), frame.end());
        // A default RunStartPacket has no target list, so writing it fails. The comparison with
        // expected comes after this call and therefore also proves that the header and fields of
        // the refused packet were rolled back.
        EXPECT_THROW(frames.Append(RunStartPacket{}), IO::ArgumentError);
        ASSERT_EQ(ToHex(frames.Data()), ToHex(expected));
    }
    // This one fails on size, not on a missing field: 4 header bytes, a 3-byte length prefix and
    // 65529 characters make 65536, one more than the 16-bit size can hold. Earlier frames must
    // survive this failure too.
    EXPECT_THROW(frames.Append(ServerSuccessMessagePacket{std::string(65529, 'a')}),
                 IO::ProtocolError);
    EXPECT_EQ(ToHex(frames.Data()), ToHex(expected));

    // Clear empties the writer but leaves it usable, so the next frame starts at the beginning of
    // the data.
    frames.Clear();
    EXPECT_TRUE(frames.Data().empty());
    const VersionPacket again{std::make_shared<Objects::Version>(1, 2, 3, 4)};
    frames.Append(again);
    EXPECT_EQ(ToHex(frames.Data()), ToHex(Frame(again)));
}

// Looks at members by name, which comparing frames does not do. Neighbouring fields have different
// values, so two that were swapped would fail here.
TEST(PacketFrames, ReadFieldsLandInTheRightMembers) {
    RecordingReader reader;
    reader.Feed(FromHex("0F 00 04 00 04 41 42 31 32 03 41 6E 6E 07 01"));
    reader.Feed(FromHex("0B 00 0B 00 05 00 07 00 00 2A 42"));
    ASSERT_EQ(reader.Received.size(), 2U);

    // The reference form of dynamic_cast throws std::bad_cast if the reader made another class,
    // which fails the test at this point.
    const auto& join = dynamic_cast<const JoinGroupRequestPacket&>(*reader.Received[0]);
    EXPECT_EQ(join.GroupKey, "AB12");
    EXPECT_EQ(join.PlayerName, "Ann");
    // The last two bytes are 07 01, low byte first. Reading them in the other order would give
    // 0x0701.
    EXPECT_EQ(join.PlayerIdentifier, 0x0107);

    const auto& finished = dynamic_cast<const GroupMemberFinishedPacket&>(*reader.Received[1]);
    EXPECT_EQ(finished.PlayerID, 5);
    // The removed targets take one byte on the wire, between the 16-bit player id and the float:
    // 05 00, 07, 00 00 2A 42.
    EXPECT_EQ(finished.RemovedTargets, 7);
    EXPECT_EQ(finished.Time, 42.5F);
}

// Not created by the factory, so its body is checked on its own.
TEST(PacketFrames, EventResponseBodyRoundTrip) {
    const EventResponsePacket packet{
        std::make_shared<List<Objects::Event>>(List<Objects::Event>{DemoEvent()})};
    // Encode leaves out the size and id, so the bytes begin with the list count 01 00 00 00,
    // followed by the same event bytes as in the CreateEvent frames.
    const Bytes body = Encode(packet);
    EXPECT_EQ(ToHex(body),
              "01 00 00 00 0C 00 00 00 04 44 65 6D 6F 28 00 58 02 0A 78 00 00 00 80 40 00 00 40 40 "
              "00 00 00 3F 00 00 A0 3F 00 C1 98 33 8F 01 00 00 00 9E 06 34 8F 01 00 00");
    // Decode also reports bytes that Deserialize left unread, so a field missing at the end of the
    // read cannot go unnoticed.
    const auto read = Decode<EventResponsePacket>(body);
    ASSERT_TRUE(read->Events);
    ASSERT_EQ(read->Events->size(), 1U);
    EXPECT_EQ(read->Events->front()->Name, "Demo");
    // The eight bytes of a time hold milliseconds and no kind, so it is the reading side that has
    // to mark the value as UTC.
    EXPECT_EQ(read->Events->front()->StartTime.Kind(), DateTimeKind::Utc);
    // The id is not part of the body. It comes from the packet's default constructor, which Decode
    // uses.
    EXPECT_EQ(read->Id, static_cast<std::uint16_t>(Packets::Packets::EventResponsePacket));
}

// A number with no enum member must survive reading and writing unchanged, so that a value unknown
// to this side is neither rejected nor altered.
TEST(PacketFrames, ValuesWithoutMembersKeepTheirNumber) {
    RecordingReader reader;
    // State 7 has no member in PlayerState. The two bytes 07 00 are kept as they are, and ToString
    // falls back to the decimal number.
    reader.Feed(FromHex("06 00 08 00 07 00"));
    // The message code is a single byte, FF, and the text after it is a separate string. The text
    // of a received packet is taken from the wire and is not derived from the code.
    reader.Feed(FromHex("06 00 06 00 FF 00"));
    ASSERT_EQ(reader.Received.size(), 2U);

    const auto& state = dynamic_cast<const PlayerStatePacket&>(*reader.Received[0]);
    EXPECT_EQ(static_cast<int>(state.State), 7);
    EXPECT_EQ(ToString(state.State), "7");
    EXPECT_EQ(ToHex(Frame(state)), "06 00 08 00 07 00");

    const auto& fail = dynamic_cast<const ServerFailMessagePacket&>(*reader.Received[1]);
    EXPECT_EQ(static_cast<int>(fail.Message), 255);
    EXPECT_EQ(fail.TextMessage, "");
    EXPECT_EQ(ToHex(Frame(fail)), "06 00 06 00 FF 00");
}

// Most of these packets are default-constructed, which is allowed: the factory needs empty objects
// to read into. The error comes when such a packet is written.
TEST(PacketFrames, AbsentFieldsCannotBeWritten) {
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<BasePacket>()>>> cases{
        {"StartConnection", [] { return std::make_shared<StartConnectionPacket>(); }},
        {"ServerSuccessMessage", [] { return std::make_shared<ServerSuccessMessagePacket>(); }},
        {"Version", [] { return std::make_shared<VersionPacket>(); }},
        {"GroupInformation", [] { return std::make_shared<GroupInformationPacket>(); }},
        {"RunStart", [] { return std::make_shared<RunStartPacket>(); }},
        {"CreateEvent", [] { return std::make_shared<CreateEventPacket>(); }},
        {"EventRequest", [] { return std::make_shared<EventRequestPacket>(); }},
        {"EventDurationRequest", [] { return std::make_shared<EventDurationRequestPacket>(); }},
        {"EventDurationResponse", [] { return std::make_shared<EventDurationResponsePacket>(); }},
        {"RunStart with a target without position",
         [] {
             // Here the list exists and the gap is one level deeper, in a target without a
             // position. The check must therefore reach the elements too.
             return std::make_shared<RunStartPacket>(
                 1.0F, 1, List<Objects::Target>{std::make_shared<Objects::Target>()});
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        // The temporary shared_ptr lives until the end of the full expression, so the packet still
        // exists while Frame writes it.
        EXPECT_THROW(Frame(*make()), IO::ArgumentError);
    }
}

TEST(PacketFrames, FilterArraysAboveTheCountByteFail) {
    // 255 is the largest number the one-byte count can hold. The frame is then the 4-byte header,
    // the count and one byte for each filter, 260 bytes in all.
    const EventDurationRequestPacket atLimit{std::vector<DateFilter>(255, DateFilter::All)};
    EXPECT_EQ(Frame(atLimit).size(), 4U + 1U + 255U);
    // With 256 filters a one-byte count would wrap to 0 and the reader would take the filters for
    // something else. The limit is tested on the other packet class that carries a filter array.
    const EventRequestPacket overLimit{std::vector<DateFilter>(256, DateFilter::All)};
    // A try block instead of EXPECT_THROW, because the name stored in the exception is checked as
    // well.
    try {
        Frame(overLimit);
        FAIL() << "256 filters were written";
    } catch (const IO::ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "Filters");
    }
}

TEST(PacketConstructors, DefaultsAndArgumentErrors) {
    try {
        // Passing null explicitly fails at once, unlike the default constructor, whose packet
        // fails only when it is written. The reported name is that of the constructor parameter.
        VersionPacket{nullptr};
        FAIL() << "no error for an absent version";
    } catch (const IO::ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "version");
    }

    // Built from a code, the packet fills in its text with the name of the enum member. The
    // default constructor and the one taking a number do not.
    const ServerFailMessagePacket fail{ServerFailMessagePacket::FailMessage::InvalidKey};
    EXPECT_EQ(fail.Id, 6);
    EXPECT_EQ(fail.TextMessage, "InvalidKey");
    EXPECT_EQ(ServerFailMessagePacket{}.TextMessage, "");
    // A plain number is taken as the packet id, not as a message code, and replaces the usual id
    // of the class.
    EXPECT_EQ(ServerFailMessagePacket{99}.Id, 99);
    EXPECT_EQ(ServerSuccessMessagePacket{42}.Id, 42);
    EXPECT_FALSE(ServerSuccessMessagePacket{42}.Info);

    // The given list is kept, not copied; the sequence constructors copy.
    auto results = std::make_shared<List<Objects::PlayerRunResult>>();
    const GroupFinishedPacket finished{results, nullptr, 1.0F, 2};
    // Compares the pointers, so an equal copy of the list would fail.
    EXPECT_EQ(finished.PlayerRunResults, results);
    ASSERT_TRUE(finished.GroupResultHighScores);
    EXPECT_TRUE(finished.GroupResultHighScores->empty());

    List<Objects::Target> targets{std::make_shared<Objects::Target>(1.0F, 2.0F, 3.0F)};
    const RunStartPacket start{1.0F, 2, targets};
    // Emptying the caller's list must not reach the packet, which made its own list in the
    // constructor.
    targets.clear();
    ASSERT_EQ(start.Targets->size(), 1U);
}

// Reading into a packet never changes a list that someone else still holds,
// and a failed read leaves the list that was there.
TEST(GroupFinishedPacket, DeserializeLeavesSharedListsAlone) {
    // Held by both this test and the packet, so the test can see whether reading writes into the
    // list or replaces it.
    auto results = std::make_shared<List<Objects::PlayerRunResult>>();
    results->push_back(std::make_shared<Objects::PlayerRunResult>("Ann"));
    GroupFinishedPacket packet{results, nullptr, 1.0F, 2};
    // A second holder of the list that the packet made for itself from the null argument. It must
    // stay empty as well, although no caller passed it in.
    const auto ownHighScores = packet.GroupResultHighScores;

    const GroupFinishedPacket sent{
        std::make_shared<List<Objects::PlayerRunResult>>(
            List<Objects::PlayerRunResult>{std::make_shared<Objects::PlayerRunResult>("Ben"),
                                           std::make_shared<Objects::PlayerRunResult>("Cat")}),
        std::make_shared<List<Objects::GroupResult>>(
            List<Objects::GroupResult>{std::make_shared<Objects::GroupResult>("Dan", 3.0F)}),
        5.0F, 6};
    // Two players and one high score, so the sizes differ from the one and zero entries the packet
    // starts with.
    const Bytes body = Encode(sent);
    {
        IO::MemoryStream stream{body};
        IO::Impl::BinaryStreamReader reader{stream};
        // The packet must switch to new lists here. The checks below look at the old lists through
        // the pointers kept above and at the new ones through the packet.
        packet.Deserialize(reader);
    }
    ASSERT_EQ(results->size(), 1U);
    EXPECT_EQ(results->front()->PlayerName, "Ann");
    ASSERT_EQ(packet.PlayerRunResults->size(), 2U);
    EXPECT_EQ((*packet.PlayerRunResults)[1]->PlayerName, "Cat");
    ASSERT_EQ(packet.GroupResultHighScores->size(), 1U);
    EXPECT_EQ(packet.GroupResultHighScores->front()->GroupName, "Dan");
    EXPECT_TRUE(ownHighScores->empty());

    // The last high score cut off: the read fails and the packet keeps the
    // high scores it had, now held by nobody else.
    IO::MemoryStream truncated{Bytes(body.begin(), body.end() - 2)};
    IO::Impl::BinaryStreamReader reader{truncated};
    // The two missing bytes are the second half of Dan's time, so the failure comes after the
    // count and the name have been read. A list cleared or filled in place would no longer have
    // exactly one entry.
    EXPECT_THROW(packet.Deserialize(reader), IO::EndOfStreamError);
    ASSERT_EQ(packet.GroupResultHighScores->size(), 1U);
    EXPECT_EQ(packet.GroupResultHighScores->front()->GroupName, "Dan");
}

// An empty packet from the factory is the target of a later read, so its text and lists must be in
// a usable state before any data arrives.
TEST(PacketFactory, CreatesEmptyPacketsOfTheRightClass) {
    const auto fail = std::dynamic_pointer_cast<ServerFailMessagePacket>(PacketFactory::Create(6));
    ASSERT_TRUE(fail);
    EXPECT_EQ(fail->TextMessage, "");

    const auto finished = std::dynamic_pointer_cast<GroupFinishedPacket>(PacketFactory::Create(21));
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->PlayerRunResults && finished->PlayerRunResults->empty());
    EXPECT_TRUE(finished->GroupResultHighScores && finished->GroupResultHighScores->empty());

    for (std::uint16_t id = 1; id <= 23; ++id) {
        // These three numbers have names in the enum, but the factory creates no packet for them.
        // UnknownIdsWriteOneLine checks what it does instead.
        if (id == 3 || id == 14 || id == 17) {
            continue;
        }
        // The factory reports unknown ids on standard output, so a known id must leave the
        // captured text empty. Each capture is closed before the fatal check, which may leave the
        // test early.
        testing::internal::CaptureStdout();
        const auto packet = PacketFactory::Create(id);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_TRUE(packet) << id;
        EXPECT_EQ(packet->Id, id);
    }
}

TEST(PacketFactory, UnknownIdsWriteOneLine) {
    // An id with an enum name but no packet class is reported by name, the others by number. 0 and
    // 24 lie just outside the range 1 to 23, and 65535 is the largest 16-bit id.
    const std::vector<std::pair<std::uint16_t, std::string>> cases{
        {0, "0"},   {3, "PlayerInformation"}, {14, "Challenge"}, {17, "EventResponsePacket"},
        {24, "24"}, {65535, "65535"},
    };
    for (const auto& [id, name] : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(PacketFactory::Create(id), nullptr);
        // The whole output is compared, so a second line or a missing line end fails too.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Unknown packet id in the packet factory: " + name +
                      ", id: " + std::to_string(id) + "\n");
    }
}

TEST(EnumNames, NamesNumbersAndParsing) {
    EXPECT_EQ(MemberName(PlayerState::Scanning), "Scanning");
    // MemberName returns nothing for a number without a member, while ToString always gives text
    // and falls back to the number, as 99 shows below.
    EXPECT_EQ(MemberName(static_cast<PlayerState>(4)), std::nullopt);
    EXPECT_EQ(ToString(Packets::Packets::VersionPacket), "VersionPacket");
    EXPECT_EQ(ToString(static_cast<Packets::Packets>(99)), "99");
    EXPECT_EQ(ToString(DateFilter::Previous), "Previous");
    EXPECT_EQ(ToString(UpdateGroupSizePacket::JoinOrLeftGroup::Left), "Left");
    EXPECT_EQ(ToString(NotificationPacket::Notification::TryRejoinAfterFinish),
              "TryRejoinAfterFinish");
    EXPECT_EQ(ParseMember<ServerFailMessagePacket::FailMessage>("VersionOutOfDate"),
              ServerFailMessagePacket::FailMessage::VersionOutOfDate);
    // Parsing is case-sensitive, so "current" does not match Current.
    EXPECT_EQ(ParseMember<DateFilter>("current"), std::nullopt);
    // Current has the number 1, yet the text "1" is refused: parsing accepts names and does not
    // reverse the numeric fallback of ToString.
    EXPECT_EQ(ParseMember<DateFilter>("1"), std::nullopt);
}

} // namespace
