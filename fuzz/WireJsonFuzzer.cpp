// Feeds one line of `norvane-wire encode` input to its JSON reading. For every
// object it accepts: the tool's own JSON of the packet is accepted again and
// describes the same packet; the packet encodes (or is refused with a protocol
// error, which the tool reports); and the frame decodes, through the packet
// reader where the factory makes the class and through the class's
// Deserialize in any case, to the same JSON, using every byte of the frame.
#include "QuietStreams.h"
#include "protocol/io/BinaryStreamReader.h"
#include "protocol/io/Errors.h"
#include "protocol/io/MemoryStream.h"
#include "protocol/packets/EventResponsePacket.h"
#include "protocol/packets/PacketFactory.h"
#include "protocol/packets/PacketReader.h"
#include "protocol/packets/PacketSender.h"
#include "protocol/packets/Packets.h"
#include "wire/JsonInputError.h"
#include "wire/PacketJson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using NorvaneWire::Json;
using namespace NorvanePacketLibrary;

[[noreturn]] void Violated(const char* what, const Json& expected, const Json& actual) {
    std::fprintf(stderr, "%s\n  expected: %s\n  actual:   %s\n", what,
                 expected.dump(-1, ' ', false, Json::error_handler_t::replace).c_str(),
                 actual.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    std::abort();
}

// The packet of `frame` read by a blank packet of its id, or nullptr when the
// body does not read or leaves bytes over.
std::shared_ptr<Packets::BasePacket> DeserializeFrame(std::span<const std::uint8_t> frame) {
    const auto id = static_cast<std::uint16_t>(frame[2] | (frame[3] << 8));
    // Clients never read an event list, so the factory does not make one.
    std::shared_ptr<Packets::BasePacket> packet =
        id == static_cast<std::uint16_t>(Packets::Packets::EventResponsePacket)
            ? std::make_shared<Packets::EventResponsePacket>()
            : Packets::PacketFactory::Create(id);
    if (!packet) {
        return nullptr;
    }
    IO::MemoryStream body{std::vector<std::uint8_t>(frame.begin() + 4, frame.end())};
    try {
        IO::Impl::BinaryStreamReader reader{body, true};
        packet->Deserialize(reader);
    } catch (const IO::ProtocolError&) {
        return nullptr;
    }
    return body.Remaining() == 0 ? packet : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    Fuzz::SilenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The tool reads line by line.
    const std::string line{reinterpret_cast<const char*>(data), size};
    if (line.find('\n') != std::string::npos) {
        return -1;
    }
    Json input;
    std::shared_ptr<Packets::BasePacket> packet;
    try {
        input = NorvaneWire::ParseJson(line);
        packet = NorvaneWire::PacketFromJson(input);
    } catch (const Json::parse_error&) {
        return 0;
    } catch (const NorvaneWire::JsonInputError&) {
        return 0;
    }
    const Json expected = NorvaneWire::PacketToJson(*packet);

    std::shared_ptr<Packets::BasePacket> again;
    try {
        again = NorvaneWire::PacketFromJson(expected);
    } catch (const NorvaneWire::JsonInputError& error) {
        Violated(("the tool's own JSON is refused: " + error.Describe()).c_str(), expected, {});
    }
    if (NorvaneWire::PacketToJson(*again) != expected) {
        Violated("the tool's own JSON reads as another packet", expected,
                 NorvaneWire::PacketToJson(*again));
    }

    std::uint16_t frameSize = 0;
    std::vector<std::uint8_t> frame;
    try {
        frame = Packets::PacketSender::ToByteArray(*packet, frameSize);
    } catch (const IO::ProtocolError&) {
        return 0; // reported by the tool as "cannot be written"
    }
    frame.resize(frameSize);

    const auto deserialized = DeserializeFrame(frame);
    if (!deserialized) {
        Violated("the frame does not read back", expected, {});
    }
    if (NorvaneWire::PacketToJson(*deserialized) != expected) {
        Violated("decode(encode(x)) differs", expected, NorvaneWire::PacketToJson(*deserialized));
    }

    Packets::PacketReader reader;
    std::vector<std::shared_ptr<Packets::BasePacket>> received;
    reader.OnPacketReceived.Add([&received](const std::shared_ptr<Packets::BasePacket>& read) {
        received.push_back(read);
    });
    reader.AddData(frame, 0, static_cast<int>(frame.size()));
    reader.ReadPackets(0);
    if (received.size() != (Packets::PacketFactory::Create(packet->Id) ? 1U : 0U)) {
        Violated("the packet reader raises the wrong number of packets for one frame", expected,
                 {});
    }
    if (received.size() == 1 && NorvaneWire::PacketToJson(*received.front()) != expected) {
        Violated("the packet reader decodes another packet", expected,
                 NorvaneWire::PacketToJson(*received.front()));
    }
    return 0;
}
