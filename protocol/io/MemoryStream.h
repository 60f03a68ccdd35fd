#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace NorvanePacketLibrary::IO {

enum class SeekOrigin { Begin, Current, End };

// A growable in-memory byte stream with a read/write position, the only kind
// of stream the codec works on. The position may stand past the end; a write
// there fills the gap with zeros.
class MemoryStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::size_t initialCapacity);
    // A stream over a copy of `bytes`, positioned at 0.
    explicit MemoryStream(std::vector<std::uint8_t> bytes);

    // Copies up to destination.size() bytes from the position on; returns how many.
    std::size_t Read(std::span<std::uint8_t> destination);
    // The next byte, or -1 at the end.
    int ReadByte();
    void Write(std::span<const std::uint8_t> bytes);
    void WriteByte(std::uint8_t value);

    // Fails with ArgumentError when the new position would be negative.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    std::int64_t Position() const { return position; }
    void SetPosition(std::int64_t newPosition);
    std::int64_t Length() const { return static_cast<std::int64_t>(bytes.size()); }
    // Truncates or zero-extends; the position is kept.
    void SetLength(std::int64_t newLength);
    // Bytes between the position and the end (0 when the position is past it).
    std::int64_t Remaining() const;

    // The content, [0, Length).
    std::span<const std::uint8_t> Data() const { return bytes; }
    // Replaces the whole content by `data` (which may point into this stream's
    // own content) and puts the position after it.
    void WriteToStart(std::span<const std::uint8_t> data);
    // Hands the underlying array out without copying, also after Close (so the
    // bytes of a writer that is gone can be taken); the stream is empty after.
    std::vector<std::uint8_t> TakeBuffer();

    // Further reads and writes fail with ObjectDisposedError.
    void Close() { isClosed = true; }
    bool IsClosed() const { return isClosed; }

private:
    void ThrowIfClosed() const;

    std::vector<std::uint8_t> bytes;
    std::int64_t position{0};
    bool isClosed{false};
};

} // namespace NorvanePacketLibrary::IO
