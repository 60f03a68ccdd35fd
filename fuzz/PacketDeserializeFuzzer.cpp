// Feeds arbitrary bodies to one packet class's Deserialize. The first input
// byte picks the class among the ids the factory creates; the rest is the
// body, read through a BinaryStreamReader over exactly those bytes. Decoding
// must never crash, leak or hang, nor allocate more than a small multiple of
// the body; it may only refuse with a protocol error.
// A packet that decodes must encode again, and that encoding must decode to a
// packet that encodes to the same bytes (the first decode may normalise:
// U+FFFD for ill-formed text, a length in its shortest form).
#include "QuietStreams.h"
#include "protocol/io/BinaryStreamReader.h"
#include "protocol/io/BinaryStreamWriter.h"
#include "protocol/io/Errors.h"
#include "protocol/io/MemoryStream.h"
#include "protocol/packets/PacketFactory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sanitizer/allocator_interface.h>
#include <vector>

namespace {

using namespace NorvanePacketLibrary;

using Bytes = std::vector<std::uint8_t>;

// Bounds of a decode's allocations: per input byte, plus a fixed allowance for
// the packet's own objects. Measured decodes stay below a fifth of them.
constexpr std::size_t MAX_LARGEST_PER_BYTE = 64;
constexpr std::size_t MAX_TOTAL_PER_BYTE = 256;
constexpr std::size_t ALLOCATION_SLACK = 4096;

// What a Deserialize allocates, summed by the sanitizer's allocation hook while
// isMeasuring is set (libFuzzer runs the inputs on one thread).
struct AllocationMeter {
    bool isMeasuring{false};
    std::size_t total{0};   // bytes
    std::size_t largest{0}; // bytes, one allocation
};
AllocationMeter meter;

void OnAllocation(const volatile void* /*memory*/, std::size_t size) {
    if (meter.isMeasuring) {
        meter.total += size;
        meter.largest = std::max(meter.largest, size);
    }
}

void OnRelease(const volatile void* /*memory*/) {}

// The ids the factory creates, asked once of the factory itself so that the
// list follows it. Ids above 23 are not packet ids.
std::vector<std::uint16_t> CreatedIds() {
    constexpr std::uint16_t LAST_ID = 23;
    std::vector<std::uint16_t> ids;
    for (std::uint16_t id = 1; id <= LAST_ID; ++id) {
        if (Packets::PacketFactory::Create(id)) {
            ids.push_back(id);
        }
    }
    return ids;
}

const std::vector<std::uint16_t>& Ids() {
    static const std::vector<std::uint16_t> ids = CreatedIds();
    return ids;
}

// Decodes `body` as packet `id`; nullptr when the packet refuses it. Sets
// `isFullyRead` to whether every byte of the body was consumed.
std::shared_ptr<Packets::BasePacket> Decode(std::uint16_t id, Bytes body, bool& isFullyRead) {
    IO::MemoryStream stream{std::move(body)};
    IO::Impl::BinaryStreamReader reader{stream, true};
    std::shared_ptr<Packets::BasePacket> packet = Packets::PacketFactory::Create(id);
    meter = AllocationMeter{true};
    try {
        packet->Deserialize(reader);
    } catch (const IO::ProtocolError&) {
        meter.isMeasuring = false;
        return nullptr;
    }
    meter.isMeasuring = false;
    isFullyRead = stream.Remaining() == 0;
    return packet;
}

Bytes Encode(const Packets::BasePacket& packet) {
    IO::MemoryStream stream;
    {
        IO::Impl::BinaryStreamWriter writer{stream};
        packet.Serialize(writer);
    }
    return stream.TakeBuffer();
}

[[noreturn]] void Fail(const char* what, std::uint16_t id) {
    std::fprintf(stderr, "Packet id %u: %s\n", static_cast<unsigned>(id), what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    Fuzz::SilenceStandardStreams();
    Ids();
    __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint16_t id = Ids()[data[0] % Ids().size()];
    bool isFullyRead = false;
    const auto packet = Decode(id, Bytes(data + 1, data + size), isFullyRead);
    if (!packet) {
        return 0;
    }
    // Lengths are checked against the data before anything is allocated, so
    // what a decode takes grows with the bytes it was given: a list element
    // costs its pointer, its object and the list's growth, a string its text.
    if (meter.largest > MAX_LARGEST_PER_BYTE * size + ALLOCATION_SLACK ||
        meter.total > MAX_TOTAL_PER_BYTE * size + ALLOCATION_SLACK) {
        std::fprintf(stderr, "%zu input bytes: %zu bytes allocated, the largest %zu\n", size,
                     meter.total, meter.largest);
        Fail("a decode allocates far more than its input holds", id);
    }

    // Everything a decode fills in is present, so the packet must write again.
    Bytes first;
    try {
        first = Encode(*packet);
    } catch (const IO::ProtocolError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        Fail("a decoded packet cannot be encoded", id);
    }
    bool isSecondFullyRead = false;
    const auto again = Decode(id, first, isSecondFullyRead);
    if (!again) {
        Fail("the encoding of a decoded packet does not decode", id);
    }
    if (!isSecondFullyRead) {
        Fail("the encoding of a decoded packet holds bytes that its decode leaves", id);
    }
    if (Encode(*again) != first) {
        Fail("re-encoding a decoded packet changes its bytes", id);
    }
    return 0;
}
