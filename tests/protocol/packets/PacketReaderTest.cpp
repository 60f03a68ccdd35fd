// Framing: chunked streams, unknown ids, the sender's size limit, and hostile
// frames, each of which must leave the reader able to read the next frame.
#include "FrameTesting.h"
#include "protocol/io/Errors.h"
#include "protocol/packets/GroupInformationPacket.h"
#include "protocol/packets/NotificationPacket.h"
#include "protocol/packets/PlayerStatePacket.h"
#include "protocol/packets/RunFinishPacket.h"
#include "protocol/packets/RunStartPacket.h"
#include "protocol/packets/ServerSuccessMessagePacket.h"
#include "protocol/packets/StartConnectionPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace {

using namespace NorvanePacketLibrary;
using namespace NorvanePacketLibrary::Packets;
using namespace FrameTesting;

// These strings serve as input through FromHex and as expected output of ToHex. They must
// therefore keep its exact form: upper-case digits with single spaces.
const char* const NOTIFICATION = "06 00 17 00 01 00";
const char* const PLAYER_STATE_READY = "06 00 08 00 02 00";
const char* const RUN_FINISH = "09 00 0C 00 00 00 2A 42 07";
const char* const JOIN_GROUP = "0F 00 04 00 04 41 42 31 32 03 41 6E 6E 00 00";
const char* const RUN_START = "1A 00 0A 00 00 00 F0 41 02 00 01 00 00 00 00 00 80 3F 00 00 00 3F "
                              "00 00 00 C0";

// The parts need not be whole frames, so tests also pass stray bytes or the beginning of a frame.
Bytes Concat(std::initializer_list<const char*> frames) {
    Bytes bytes;
    for (const char* frame : frames) {
        const Bytes part = FromHex(frame);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Writes each packet again as hex, so a list of received packets can be compared with the
// constants above in order and content.
std::vector<std::string> FramesOf(const std::vector<std::shared_ptr<BasePacket>>& packets) {
    std::vector<std::string> frames;
    for (const auto& packet : packets) {
        frames.push_back(ToHex(Frame(*packet)));
    }
    return frames;
}

// A stream carries no frame boundaries, so packets must not depend on how the bytes were split.
// The seven frames make 94 bytes and include repeated kinds, so a lost or doubled packet changes
// the result.
TEST(PacketReader, EveryChunkingGivesTheSamePackets) {
    const Bytes stream = Concat({NOTIFICATION, RUN_START, PLAYER_STATE_READY, JOIN_GROUP,
                                 RUN_FINISH, RUN_START, NOTIFICATION});
    const std::vector<std::string> expected{NOTIFICATION, RUN_START, PLAYER_STATE_READY, JOIN_GROUP,
                                            RUN_FINISH,   RUN_START, NOTIFICATION};

    // The seed is fixed, so a failing split comes back when the test is run again with the same
    // standard library.
    std::mt19937 random{20240501};
    std::vector<std::pair<std::string, std::vector<std::size_t>>> chunkings{
        {"whole", {stream.size()}},
        {"1 byte", std::vector<std::size_t>(stream.size(), 1)},
        {"3 bytes", std::vector<std::size_t>((stream.size() + 2) / 3, 3)},
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<std::size_t> sizes;
        // The last size may go past the end of the stream. The feeding loop below cuts it to what
        // is left.
        for (std::size_t total = 0; total < stream.size();) {
            // Up to 30 bytes is more than the longest frame here, 26 bytes, so a chunk may hold
            // part of a frame or several frames.
            const std::size_t size = std::uniform_int_distribution<std::size_t>{1, 30}(random);
            sizes.push_back(size);
            total += size;
        }
        chunkings.emplace_back("random " + std::to_string(round), sizes);
    }

    for (const auto& [name, sizes] : chunkings) {
        SCOPED_TRACE(name);
        RecordingReader reader;
        std::size_t position = 0;
        for (const std::size_t size : sizes) {
            const std::size_t count = std::min(size, stream.size() - position);
            reader.Feed(std::span{stream}.subspan(position, count));
            position += count;
        }
        EXPECT_EQ(FramesOf(reader.Received), expected);
    }
}

TEST(PacketReader, IncompleteRestWaitsForTheNextChunk) {
    RecordingReader reader;
    reader.Reader.ReadPackets(0); // nothing buffered yet
    EXPECT_TRUE(reader.Received.empty());

    const Bytes frame = FromHex(RUN_FINISH);
    // Three bytes are less than the 4-byte header: the size is there but the id is cut in half.
    reader.Feed(std::span{frame}.first(3));
    EXPECT_TRUE(reader.Received.empty());
    reader.Feed(std::span{frame}.subspan(3));
    ASSERT_EQ(reader.Received.size(), 1U);

    // Two frames and the first 2 bytes of a third in one chunk.
    const Bytes chunk = Concat({NOTIFICATION, PLAYER_STATE_READY, "09 00"});
    // The rest is only the size field of the third frame. The two complete frames must come out
    // now, without waiting for it.
    reader.Feed(chunk);
    EXPECT_EQ(reader.Received.size(), 3U);
    reader.Feed(std::span{frame}.subspan(2));
    ASSERT_EQ(reader.Received.size(), 4U);
    EXPECT_EQ(ToHex(Frame(*reader.Received[3])), RUN_FINISH);
}

TEST(PacketReader, FramesStartAtTheGivenOffset) {
    RecordingReader recorder;
    const Bytes chunk = Concat({"AA BB CC", NOTIFICATION, "09 00 0C"});
    recorder.Reader.AddData(chunk, 0, static_cast<int>(chunk.size()));
    // Skips the three stray bytes in front. Read from 0, AA BB would be taken for a frame size.
    recorder.Reader.ReadPackets(3);
    ASSERT_EQ(recorder.Received.size(), 1U);

    // The rest was moved to the start of the buffer, so the next read is at 0.
    recorder.Feed(FromHex("00 00 00 2A 42 07"));
    ASSERT_EQ(recorder.Received.size(), 2U);
    EXPECT_EQ(ToHex(Frame(*recorder.Received[1])), RUN_FINISH);
}

TEST(PacketReader, UnreadBodyBytesAreSkipped) {
    RecordingReader reader;
    // The first frame declares 8 bytes, but PlayerState reads just 2 of its 4 body bytes. The next
    // frame is found by the declared size and not by where the read stopped.
    reader.Feed(Concat({"08 00 08 00 02 00 FF FF", NOTIFICATION}));
    ASSERT_EQ(reader.Received.size(), 2U);
    EXPECT_EQ(dynamic_cast<const PlayerStatePacket&>(*reader.Received[0]).State,
              PlayerState::Ready);
    EXPECT_EQ(ToHex(Frame(*reader.Received[1])), NOTIFICATION);
}

TEST(PacketReader, UnknownIdsAreReportedAndSkipped) {
    RecordingReader reader;
    // Starts before Feed, because the factory prints while the frames are being read. The first
    // unknown frame has two body bytes and the second is a bare header, so both must be stepped
    // over by their size.
    testing::internal::CaptureStdout();
    reader.Feed(Concat({"06 00 03 00 12 34", "04 00 63 00", NOTIFICATION}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown packet id in the packet factory: PlayerInformation, id: 3\n"
              "Unknown packet id in the packet factory: 99, id: 99\n");
    ASSERT_EQ(reader.Received.size(), 1U);
    EXPECT_EQ(ToHex(Frame(*reader.Received[0])), NOTIFICATION);
}

// One malformed frame and the text its report has to contain.
struct HostileCase {
    const char* Name;
    const char* Hex;
    const char* Message; // part of the line on std::cerr
};

TEST(PacketReader, HostileFramesAreReportedAndTheBufferCleared) {
    // A size below 4 cannot cover the header, and a size of 0 would not move the reader forward at
    // all. The length FF FF FF FF 07 holds 7 bits per byte and decodes to 2147483647, with two
    // bytes behind it. The huge counts likewise promise far more than the frame contains, and the
    // date is the largest signed 64-bit number of milliseconds.
    const std::vector<HostileCase> cases{
        {"size 0", "00 00 17 00", "4-byte header"},
        {"size 3", "03 00 17 00 01 00", "4-byte header"},
        // PlayerState reads two bytes past its empty body, into the next frame.
        {"overrun by 2", "04 00 08 00 06 00 17 00 01 00", "Read 2 bytes beyond the packet size!"},
        {"body past the data", "05 00 08 00 02", ""},
        {"string length bomb", "0B 00 02 00 FF FF FF FF 07 41 42", ""},
        {"string length of six bytes", "0B 00 02 00 FF FF FF FF FF 01 41", ""},
        {"list count 0x7FFFFFFF", "08 00 15 00 FF FF FF 7F", ""},
        {"list count 0x7FFFFFFF with elements",
         "1C 00 0A 00 00 00 F0 41 02 00 FF FF FF 7F 00 00 80 3F 00 00 00 3F 00 00 00 C0 00 00", ""},
        {"date out of range",
         "1C 00 12 00 07 00 00 00 03 52 75 6E FF FF FF FF FF FF FF 7F 00 00 00 "
         "00 00 00 00 00",
         ""},
    };
    for (const HostileCase& hostile : cases) {
        SCOPED_TRACE(hostile.Name);
        // A new reader for each case, so that the recovery check below depends on this one bad
        // frame alone.
        RecordingReader reader;
        testing::internal::CaptureStderr();
        // A valid frame in the same chunk is dropped with the rest of the buffer.
        reader.Feed(Concat({hostile.Hex, RUN_FINISH}));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(reader.Received.empty());
        EXPECT_NE(errors, "");
        EXPECT_NE(errors.find(hostile.Message), std::string::npos) << errors;

        // The second capture proves that nothing of the bad chunk is left: leftover bytes would
        // stand in front of this frame and spoil it.
        testing::internal::CaptureStderr();
        reader.Feed(FromHex(NOTIFICATION));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(reader.Received.size(), 1U);
        EXPECT_EQ(ToHex(Frame(*reader.Received[0])), NOTIFICATION);
    }
}

TEST(PacketReader, AFailingSubscriberDropsTheRestOfTheBuffer) {
    RecordingReader reader;
    bool isFailing = true;
    // Added after the recorder's own callback, so the packet is already recorded when this one
    // throws. The flag is captured by reference so that the test can stop the failures later.
    reader.Reader.OnPacketReceived.Add([&](const std::shared_ptr<BasePacket>&) {
        if (isFailing) {
            throw std::runtime_error("subscriber gave up");
        }
    });

    testing::internal::CaptureStderr();
    // The exception is raised for the first packet, and the second frame is never delivered. Feed
    // itself returns normally, with the error text on standard error.
    reader.Feed(Concat({NOTIFICATION, RUN_FINISH}));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("subscriber gave up"), std::string::npos) << errors;
    EXPECT_EQ(reader.Received.size(), 1U); // the recorder ran before the failing one

    isFailing = false;
    // The reader goes on working with the same subscribers. This is a new frame, not the one
    // dropped before.
    reader.Feed(FromHex(RUN_FINISH));
    ASSERT_EQ(reader.Received.size(), 2U);
    EXPECT_EQ(ToHex(Frame(*reader.Received[1])), RUN_FINISH);
}

TEST(PacketReader, AddDataRefusesRangesOutsideTheBuffer) {
    PacketReader reader;
    const Bytes bytes = FromHex(NOTIFICATION);
    // The array has 6 bytes, so offset 7 is refused even for a count of 0. Offset 2 with count 5
    // ends at 7, also past the end.
    EXPECT_THROW(reader.AddData(bytes, 7, 0), IO::ArgumentError);
    EXPECT_THROW(reader.AddData(bytes, 2, 5), IO::ArgumentError);
    EXPECT_THROW(reader.AddData(bytes, 0, -1), IO::ArgumentError);

    // ReadPackets runs on the socket thread, so a bad offset is reported, not thrown.
    reader.AddData(bytes, 0, 3);
    testing::internal::CaptureStderr();
    // Three bytes are buffered, so offset 4 lies beyond them.
    reader.ReadPackets(4);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Offset 4"), std::string::npos);
    reader.Dispose();
    EXPECT_THROW(reader.AddData(bytes, 0, 6), IO::ObjectDisposedError);
    // After Dispose, ReadPackets must return without throwing, while AddData throws.
    reader.ReadPackets(0);
}

TEST(PacketReader, WriteToStartReplacesTheBuffer) {
    RecordingReader reader;
    reader.Feed(FromHex("06 00 17"));
    // The three bytes fed before must be gone, or the size of the old frame would still be read
    // first. The next Feed appends to these four bytes and completes a 9-byte frame.
    reader.Reader.WriteToStart(FromHex("09 00 0C 00"));
    reader.Feed(FromHex("00 00 2A 42 07"));
    ASSERT_EQ(reader.Received.size(), 1U);
    EXPECT_EQ(ToHex(Frame(*reader.Received[0])), RUN_FINISH);
}

// Stands in for a network connection and reports each send as complete. It copies the bytes,
// because a span is only a view and the sender may reuse its buffer after the call.
class RecordingConnection : public IConnection {
public:
    std::int64_t Send(std::span<const std::uint8_t> buffer, std::int64_t offset,
                      std::int64_t size) override {
        Sent.emplace_back(buffer.begin() + offset, buffer.begin() + offset + size);
        return size;
    }
    bool SendAsync(std::span<const std::uint8_t> data, std::int64_t offset,
                   std::int64_t length) override {
        Sent.emplace_back(data.begin() + offset, data.begin() + offset + length);
        return true;
    }

    std::vector<Bytes> Sent;
};

TEST(PacketSender, FramesUpToTheSizeLimitAreSent) {
    // A 65528-byte string has a 3-byte length prefix: 4 + 3 + 65528 = 65535.
    const ServerSuccessMessagePacket largest{std::string(65528, 'a')};
    RecordingConnection connection;
    EXPECT_EQ(PacketSender::Send(largest, connection), 65535);
    EXPECT_TRUE(PacketSender::SendAsync(largest, connection));
    ASSERT_EQ(connection.Sent.size(), 2U);
    EXPECT_EQ(connection.Sent[0].size(), 65535U);
    // The largest size fills both size bytes, FF FF, followed by id 1.
    EXPECT_EQ(ToHex(std::span{connection.Sent[0]}.first(4)), "FF FF 01 00");
    EXPECT_EQ(connection.Sent[0], connection.Sent[1]);

    RecordingReader reader;
    reader.Feed(connection.Sent[0]);
    ASSERT_EQ(reader.Received.size(), 1U);
    EXPECT_EQ(dynamic_cast<const ServerSuccessMessagePacket&>(*reader.Received[0]).Info,
              largest.Info);
}

// A connection that sends another packet from inside its send, as a callback
// of a real connection may.
class ResendingConnection : public RecordingConnection {
public:
    std::int64_t Send(std::span<const std::uint8_t> buffer, std::int64_t offset,
                      std::int64_t size) override {
        // True for the first send only. The empty entry added here takes index 0, which puts the
        // inner frame at 1 and the outer frame at 2.
        if (Sent.empty()) {
            Sent.emplace_back();
            PacketSender::SendAsync(ServerSuccessMessagePacket{"inner"}, *this);
        }
        // The outer buffer is copied only after the inner send has finished. If both sends shared
        // one buffer, the inner frame would have overwritten it by now.
        return RecordingConnection::Send(buffer, offset, size);
    }
};

TEST(PacketSender, ASendFromInsideASendLeavesTheOuterFrameIntact) {
    const ServerSuccessMessagePacket outer{"outer frame"};
    ResendingConnection connection;
    PacketSender::Send(outer, connection);
    ASSERT_EQ(connection.Sent.size(), 3U);
    EXPECT_EQ(connection.Sent[1], Frame(ServerSuccessMessagePacket{"inner"}));
    EXPECT_EQ(connection.Sent[2], Frame(outer));
}

TEST(PacketSender, FailuresSendNothing) {
    RecordingConnection connection;
    const ServerSuccessMessagePacket tooLarge{std::string(65529, 'a')};
    try {
        PacketSender::SendAsync(tooLarge, connection);
        FAIL() << "a 65536-byte frame was accepted";
    } catch (const IO::ProtocolError& error) {
        EXPECT_STREQ(error.what(), "Packet is too large!");
    }
    // A marker value: when ToByteArray fails, it must leave the caller's size untouched.
    std::uint16_t size = 7;
    EXPECT_THROW(PacketSender::ToByteArray(tooLarge, size), IO::ProtocolError);
    EXPECT_EQ(size, 7);
    // The missing name makes writing fail before the connection is called, so no partial frame
    // goes out.
    EXPECT_THROW(PacketSender::Send(StartConnectionPacket{}, connection), IO::ArgumentError);
    EXPECT_TRUE(connection.Sent.empty());
}

} // namespace
