/*
 * Converts between wire bytes, hex text and protocol objects, so that tests can state expected
 * traffic as readable strings. Encode and Decode run one object through the library's binary
 * writer and reader over a memory stream, while RecordingReader puts raw chunks through a
 * PacketReader and keeps the packets it raises. The recorder's reader and list persist between
 * calls, so several chunks can be fed to one recorder and the packets compared in order.
 */
#pragma once

#include "protocol/io/BinaryStreamReader.h"
#include "protocol/io/BinaryStreamWriter.h"
#include "protocol/io/MemoryStream.h"
#include "protocol/packets/BasePacket.h"
#include "protocol/packets/PacketReader.h"
#include "protocol/packets/PacketSender.h"
#include "testkit/WireFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace FrameTesting {

using Bytes = std::vector<std::uint8_t>;

// "06 00 17 00" -> {0x06, 0x00, 0x17, 0x00}; spaces are ignored.
inline Bytes FromHex(std::string_view hex) {
    Bytes bytes;
    std::string digits;
    for (const char c : hex) {
        if (c != ' ') {
            digits += c;
        }
    }
    // Digits are paired after the spaces are gone, so "0600" equals "06 00". An odd last digit is
    // dropped: "06 0" gives only 0x06.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

inline std::string ToHex(std::span<const std::uint8_t> bytes) {
    std::string hex;
    // Room for a space, two digits and the terminating zero.
    char part[4];
    for (const std::uint8_t b : bytes) {
        std::snprintf(part, sizeof part, hex.empty() ? "%02X" : " %02X", b);
        hex += part;
    }
    return hex;
}

using Testkit::Frame;

// What Serialize writes, for objects that are not sent as frames.
inline Bytes Encode(const NorvanePacketLibrary::IO::IStreamSerializable& value) {
    NorvanePacketLibrary::IO::MemoryStream stream;
    NorvanePacketLibrary::IO::Impl::BinaryStreamWriter writer{stream};
    value.Serialize(writer);
    return stream.TakeBuffer();
}

template <class T>
std::shared_ptr<T> Decode(const Bytes& bytes) {
    NorvanePacketLibrary::IO::MemoryStream stream{bytes};
    NorvanePacketLibrary::IO::Impl::BinaryStreamReader reader{stream};
    auto value = std::make_shared<T>();
    value->Deserialize(reader);
    // A non-fatal check, so the decoded value is still returned for the caller's own comparisons.
    EXPECT_EQ(stream.Remaining(), 0) << "bytes left unread";
    return value;
}

// A reader that records every packet it raises.
struct RecordingReader {
    RecordingReader() {
        // The handler captures this object's address, so a recorder must stay where it was
        // constructed while packets can arrive.
        Reader.OnPacketReceived.Add(
            [this](const std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>& packet) {
                Received.push_back(packet);
            });
    }

    void Feed(std::span<const std::uint8_t> chunk) {
        Reader.AddData(chunk, 0, static_cast<int>(chunk.size()));
        Reader.ReadPackets(0);
    }

    NorvanePacketLibrary::Packets::PacketReader Reader;
    std::vector<std::shared_ptr<NorvanePacketLibrary::Packets::BasePacket>> Received;
};

} // namespace FrameTesting
