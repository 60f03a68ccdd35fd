// Feeds arbitrary bytes to a PacketReader in arbitrary chunks. The reader must
// never throw, crash, leak or allocate for lengths the data does not hold, and
// every packet it raises must be writable again (or refused with a protocol
// error, e.g. when U+FFFD replacements make it too large).
#include "QuietStreams.h"
#include "protocol/io/Errors.h"
#include "protocol/packets/PacketReader.h"
#include "protocol/packets/PacketSender.h"

#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    Fuzz::SilenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace NorvanePacketLibrary;

    FuzzedDataProvider provider{data, size};
    Packets::PacketReader reader;
    std::size_t received = 0;
    reader.OnPacketReceived.Add([&received](const std::shared_ptr<Packets::BasePacket>& packet) {
        ++received;
        std::uint16_t frameSize = 0;
        try {
            Packets::PacketSender::ToByteArray(*packet, frameSize);
        } catch (const IO::ProtocolError&) {
        }
    });

    // Chunk sizes come from the end of the input, chunk bytes from its start,
    // so a plain frame file is a useful seed on its own.
    while (provider.remaining_bytes() > 0) {
        const auto chunkSize = provider.ConsumeIntegralInRange<std::size_t>(1, 300);
        const std::vector<std::uint8_t> chunk = provider.ConsumeBytes<std::uint8_t>(chunkSize);
        reader.AddData(chunk, 0, static_cast<int>(chunk.size()));
        reader.ReadPackets(0);
    }
    return 0;
}
