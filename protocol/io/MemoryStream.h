#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace NorvanePacketLibrary::IO {

enum class SeekOrigin { Begin, Current, End };

// A growable in-memory byte stream with a read/write position, the only kind
// of stream the codec works on. The position may stand past the end; a write
// there fills the gap with zeros.
//
// The codec writes and reads a few bytes at a time, so the byte and span
// accesses are inline and the storage is kept initialised beyond the content:
// a write that fits copies its bytes and moves the end, with no resize and no
// call.
class MemoryStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::size_t initialCapacity);
    // A stream over a copy of `bytes`, positioned at 0.
    explicit MemoryStream(std::vector<std::uint8_t> bytes);

    // Copies up to destination.size() bytes from the position on; returns how many.
    std::size_t Read(std::span<std::uint8_t> destination);
    // The next byte, or -1 at the end.
    int ReadByte() {
        ThrowIfClosed();
        if (position >= Length()) {
            return -1;
        }
        return storage[static_cast<std::size_t>(position++)];
    }
    void Write(std::span<const std::uint8_t> data) {
        ThrowIfClosed();
        if (data.empty()) {
            return; // also no gap fill when the position is past the end
        }
        const auto start = static_cast<std::size_t>(position);
        // No gap to fill and no growth: the writers' usual case. memmove, as
        // `data` may lie inside this stream's own content.
        if (start <= length && data.size() <= storage.size() - start) {
            if (data.size() <= SMALL_COPY_BYTES) {
                CopySmall(storage.data() + start, data.data(), data.size());
            } else {
                std::memmove(storage.data() + start, data.data(), data.size());
            }
            Advance(start + data.size());
            return;
        }
        WriteGrowing(data);
    }
    void WriteByte(std::uint8_t value) {
        ThrowIfClosed();
        const auto start = static_cast<std::size_t>(position);
        if (start <= length && start < storage.size()) {
            storage[start] = value;
            Advance(start + 1);
            return;
        }
        WriteGrowing({&value, 1});
    }

    // Fails with ArgumentError when the new position would be negative.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    std::int64_t Position() const { return position; }
    void SetPosition(std::int64_t newPosition) {
        ThrowIfClosed();
        if (newPosition < 0) {
            ThrowNegativePosition(newPosition);
        }
        position = newPosition;
    }
    std::int64_t Length() const { return static_cast<std::int64_t>(length); }
    // Truncates or zero-extends; the position is kept.
    void SetLength(std::int64_t newLength);
    // Bytes between the position and the end (0 when the position is past it).
    std::int64_t Remaining() const { return position >= Length() ? 0 : Length() - position; }

    // The content, [0, Length).
    std::span<const std::uint8_t> Data() const { return {storage.data(), length}; }
    // Overwrites content bytes from `offset` on, leaving the position alone:
    // a writer fills in a field, such as a length, that it could only know
    // after what follows. Fails with ArgumentError unless the bytes lie inside
    // the content.
    void Overwrite(std::size_t offset, std::span<const std::uint8_t> data) {
        ThrowIfClosed();
        if (offset > length || data.size() > length - offset) {
            ThrowOutsideContent(offset, data.size());
        }
        if (!data.empty()) { // an empty span may have no address
            std::memmove(storage.data() + offset, data.data(), data.size());
        }
    }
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
    // The writers' values and most of their strings: copied inline, without
    // a call to memmove.
    static constexpr std::size_t SMALL_COPY_BYTES = 32;

    // 1 to SMALL_COPY_BYTES bytes in two overlapping pieces, every load
    // before the first store, so that overlapping ranges copy as memmove does.
    static void CopySmall(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
        if (count >= 16) {
            CopyEnds<16>(to, from, count);
        } else if (count >= 8) {
            CopyEnds<8>(to, from, count);
        } else if (count >= 4) {
            CopyEnds<4>(to, from, count);
        } else if (count > 0) {
            const std::uint8_t first = from[0];
            const std::uint8_t middle = from[count / 2];
            const std::uint8_t last = from[count - 1];
            to[0] = first;
            to[count / 2] = middle;
            to[count - 1] = last;
        }
    }
    // The first and the last `PIECE` bytes of `count` (PIECE <= count <= 2 * PIECE).
    template <std::size_t PIECE>
    static void CopyEnds(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
        std::uint8_t head[PIECE];
        std::uint8_t tail[PIECE];
        std::memcpy(head, from, PIECE);
        std::memcpy(tail, from + count - PIECE, PIECE);
        std::memcpy(to, head, PIECE);
        std::memcpy(to + count - PIECE, tail, PIECE);
    }

    void ThrowIfClosed() const {
        if (isClosed) {
            ThrowClosed();
        }
    }
    [[noreturn]] static void ThrowClosed();
    [[noreturn]] static void ThrowNegativePosition(std::int64_t newPosition);
    [[noreturn]] void ThrowOutsideContent(std::size_t offset, std::size_t size) const;
    // The position moves to `end`, and the content with it when it ends there.
    void Advance(std::size_t end) {
        position = static_cast<std::int64_t>(end);
        if (end > length) {
            length = end;
        }
    }
    // A write that starts past the end or needs more storage.
    void WriteGrowing(std::span<const std::uint8_t> data);
    // Makes the storage at least `size` bytes, at least doubling it.
    void Reserve(std::size_t size);

    // [0, length) is the content; the rest of the storage is spare room whose
    // bytes are stale (zeroed when the content grows over them).
    std::vector<std::uint8_t> storage;
    std::size_t length{0};
    std::int64_t position{0};
    bool isClosed{false};
};

} // namespace NorvanePacketLibrary::IO
