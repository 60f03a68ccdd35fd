#include "protocol/packets/PacketReader.h"

#include "protocol/io/BinaryStreamReader.h"
#include "protocol/io/Errors.h"
#include "protocol/packets/PacketFactory.h"

#include <iostream>
#include <string>

namespace NorvanePacketLibrary::Packets {

namespace {

constexpr std::int64_t HEADER_SIZE = 4; // size and id, 2 bytes each

void Report(std::string_view description) {
    std::cerr << "Dropped the received data: " << description << std::endl;
}

// Out of line, so that the per-chunk calls carry none of the message building.
[[noreturn, gnu::cold, gnu::noinline]] void ThrowDisposed() {
    throw IO::ObjectDisposedError("The packet reader has been disposed");
}

[[noreturn, gnu::cold, gnu::noinline]] void ThrowBadRange(std::size_t bufferSize, int offset,
                                                          int size) {
    if (offset < 0 || static_cast<std::size_t>(offset) > bufferSize) {
        throw IO::ArgumentError("offset", "Offset " + std::to_string(offset) +
                                              " lies outside a buffer of " +
                                              std::to_string(bufferSize) + " bytes");
    }
    throw IO::ArgumentError("size", "Size " + std::to_string(size) + " from offset " +
                                        std::to_string(offset) + " runs past a buffer of " +
                                        std::to_string(bufferSize) + " bytes");
}

// Whether the bytes hold no whole frame yet: at most the 2 bytes of a size,
// or fewer bytes than the size asks for.
bool IsIncompleteFrame(std::span<const std::uint8_t> bytes) {
    return bytes.size() <= PacketReader::PACKET_SIZE_BYTES ||
           bytes.size() < static_cast<std::size_t>(bytes[0] | bytes[1] << 8);
}

} // namespace

PacketReader::PacketReader()
    : stream{std::make_unique<IO::MemoryStream>()}
    , streamReader{std::make_unique<IO::Impl::BinaryStreamReader>(*stream)} {}

PacketReader::~PacketReader() {
    Dispose();
}

void PacketReader::AddData(std::span<const std::uint8_t> buffer, int offset, int size) {
    if (!stream) {
        ThrowDisposed();
    }
    if (offset < 0 || static_cast<std::size_t>(offset) > buffer.size() || size < 0 ||
        static_cast<std::size_t>(size) > buffer.size() - static_cast<std::size_t>(offset)) {
        ThrowBadRange(buffer.size(), offset, size);
    }
    stream->Write(buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)));
}

void PacketReader::ReadPackets(int offset) {
    if (!stream || stream->Length() == 0) {
        return;
    }
    // The usual call after a small chunk: the frame at the start is still
    // incomplete, and only the position moves (to the end, as below).
    if (offset == 0 && IsIncompleteFrame(stream->Data())) {
        stream->SetPosition(stream->Length());
        return;
    }
    std::int64_t frameStart = offset;
    try {
        if (frameStart < 0 || frameStart > stream->Length()) {
            throw IO::ArgumentError("offset",
                                    "Offset " + std::to_string(offset) + " lies outside the " +
                                        std::to_string(stream->Length()) + " buffered bytes");
        }
        while (true) {
            const std::int64_t remaining = stream->Length() - frameStart;
            if (remaining <= PACKET_SIZE_BYTES) {
                break;
            }
            // The header straight from the buffer: at least 3 bytes are there,
            // and the id's 2 only matter once the whole frame is.
            const std::uint8_t* header =
                stream->Data().data() + static_cast<std::size_t>(frameStart);
            const auto size = static_cast<std::uint16_t>(header[0] | header[1] << 8);
            if (remaining < size) {
                break;
            }
            if (size < HEADER_SIZE) {
                throw IO::FormatError("A packet size of " + std::to_string(size) +
                                      " bytes cannot hold its own 4-byte header");
            }
            const auto id = static_cast<std::uint16_t>(header[2] | header[3] << 8);
            stream->SetPosition(frameStart + HEADER_SIZE);
            // The body is read from the whole buffer, so reads stop at the end of the
            // bytes that arrived; one that runs into the next frame is caught below.
            if (const std::shared_ptr<BasePacket> packet = PacketFactory::Create(id)) {
                packet->Deserialize(*streamReader);
                const std::int64_t frameEnd = frameStart + size;
                if (stream->Position() > frameEnd) {
                    throw IO::FormatError("Read " + std::to_string(stream->Position() - frameEnd) +
                                          " bytes beyond the packet size!");
                }
                OnPacketReceived.Raise(packet);
            }
            if (remaining - size < 1) {
                Clear();
                return;
            }
            frameStart += size;
        }
    } catch (const std::exception& error) {
        Report(error.what());
        Clear();
        return;
    } catch (...) {
        Report("a subscriber failed with an exception of unknown type");
        Clear();
        return;
    }
    if (frameStart != 0) {
        stream->WriteToStart(stream->Data().subspan(static_cast<std::size_t>(frameStart)));
    }
    stream->SetPosition(stream->Length());
}

void PacketReader::WriteToStart(std::span<const std::uint8_t> data) {
    if (!stream) {
        ThrowDisposed();
    }
    stream->WriteToStart(data);
}

void PacketReader::Dispose() {
    // The reader closes the stream, so it goes first.
    streamReader.reset();
    stream.reset();
}

void PacketReader::Clear() {
    stream->SetLength(0);
    stream->SetPosition(0);
}

} // namespace NorvanePacketLibrary::Packets
