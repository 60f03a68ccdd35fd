#pragma once

#include "protocol/io/MemoryStream.h"
#include "protocol/packets/BasePacket.h"
#include "support/HandlerList.h"

#include <cstdint>
#include <memory>
#include <span>

namespace NorvanePacketLibrary::IO::Impl {
class BinaryStreamReader;
}

namespace NorvanePacketLibrary::Packets {

// Cuts received bytes into frames and raises one event per packet, in stream
// order. AddData, ReadPackets and WriteToStart are called from one thread at a
// time (the socket's receive callback); subscribers run on that thread.
// Subscribing and unsubscribing are safe from any thread.
class PacketReader {
public:
    static constexpr std::uint8_t PACKET_SIZE_BYTES = 2; // width of the size field

    PacketReader();
    ~PacketReader();
    PacketReader(const PacketReader&) = delete;
    PacketReader& operator=(const PacketReader&) = delete;

    // Appends buffer[offset, offset + size). Fails with IO::ArgumentError for a
    // range outside `buffer`, with IO::ObjectDisposedError after Dispose.
    void AddData(std::span<const std::uint8_t> buffer, int offset, int size);
    // Reads every complete frame from `offset` on and keeps an incomplete rest at
    // the start of the buffer. Never throws: a malformed frame or a failing
    // subscriber is reported on std::cerr and the whole buffer is dropped.
    void ReadPackets(int offset);
    // Replaces the buffer content; the position ends after it.
    void WriteToStart(std::span<const std::uint8_t> data);
    // Releases the buffer; ReadPackets does nothing afterwards.
    void Dispose();

    Support::HandlerList<void(const std::shared_ptr<BasePacket>&)> OnPacketReceived;

private:
    void Clear();

    std::unique_ptr<IO::MemoryStream> stream;
    // Reads sizes, ids and bodies straight from `stream`, so a body can never
    // read or allocate beyond the bytes that arrived.
    std::unique_ptr<IO::Impl::BinaryStreamReader> streamReader;
};

} // namespace NorvanePacketLibrary::Packets
