#include "protocol/io/MemoryStream.h"

#include "protocol/io/Errors.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace NorvanePacketLibrary::IO {

MemoryStream::MemoryStream(std::size_t initialCapacity) {
    bytes.reserve(initialCapacity);
}

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes)
    : bytes(std::move(bytes)) {}

std::size_t MemoryStream::Read(std::span<std::uint8_t> destination) {
    ThrowIfClosed();
    const auto available = static_cast<std::size_t>(Remaining());
    const std::size_t count = std::min(available, destination.size());
    if (count > 0) {
        std::memcpy(destination.data(), bytes.data() + position, count);
        position += static_cast<std::int64_t>(count);
    }
    return count;
}

int MemoryStream::ReadByte() {
    ThrowIfClosed();
    if (position >= Length()) {
        return -1;
    }
    return bytes[static_cast<std::size_t>(position++)];
}

void MemoryStream::Write(std::span<const std::uint8_t> data) {
    ThrowIfClosed();
    if (data.empty()) {
        return;
    }
    const auto start = static_cast<std::size_t>(position);
    const std::size_t end = start + data.size();
    if (end > bytes.size()) {
        // `data` may point into this stream's own content, which the resize
        // can move: copy it out first.
        if (data.data() >= bytes.data() && data.data() < bytes.data() + bytes.size()) {
            const std::vector<std::uint8_t> copy(data.begin(), data.end());
            bytes.resize(end);
            std::memcpy(bytes.data() + start, copy.data(), copy.size());
            position = static_cast<std::int64_t>(end);
            return;
        }
        if (start == bytes.size()) {
            // Appending, the writers' usual case: one copy, no zero fill first;
            // the capacity grows as it would with resize.
            bytes.insert(bytes.end(), data.begin(), data.end());
            position = static_cast<std::int64_t>(end);
            return;
        }
        bytes.resize(end);
    }
    std::memmove(bytes.data() + start, data.data(), data.size());
    position = static_cast<std::int64_t>(end);
}

void MemoryStream::WriteByte(std::uint8_t value) {
    ThrowIfClosed();
    const auto start = static_cast<std::size_t>(position);
    if (start >= bytes.size()) {
        bytes.resize(start + 1);
    }
    bytes[start] = value;
    ++position;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    ThrowIfClosed();
    std::int64_t base{0};
    switch (origin) {
    case SeekOrigin::Begin:
        base = 0;
        break;
    case SeekOrigin::Current:
        base = position;
        break;
    case SeekOrigin::End:
        base = Length();
        break;
    }
    if (offset < -base) {
        throw ArgumentError("offset", "Seeking before the beginning of the stream (offset " +
                                          std::to_string(offset) + " from " + std::to_string(base) +
                                          ")");
    }
    position = base + offset;
    return position;
}

void MemoryStream::SetPosition(std::int64_t newPosition) {
    ThrowIfClosed();
    if (newPosition < 0) {
        throw ArgumentError("value",
                            "The position must not be negative: " + std::to_string(newPosition));
    }
    position = newPosition;
}

void MemoryStream::SetLength(std::int64_t newLength) {
    ThrowIfClosed();
    if (newLength < 0) {
        throw ArgumentError("value",
                            "The length must not be negative: " + std::to_string(newLength));
    }
    bytes.resize(static_cast<std::size_t>(newLength));
}

std::int64_t MemoryStream::Remaining() const {
    return position >= Length() ? 0 : Length() - position;
}

void MemoryStream::WriteToStart(std::span<const std::uint8_t> data) {
    ThrowIfClosed();
    // memmove copes with `data` lying anywhere inside the current content;
    // the content only shrinks or grows after the copy.
    const bool isOwnContent =
        !data.empty() && data.data() >= bytes.data() && data.data() < bytes.data() + bytes.size();
    if (isOwnContent) {
        std::memmove(bytes.data(), data.data(), data.size());
        bytes.resize(data.size());
    } else {
        bytes.assign(data.begin(), data.end());
    }
    position = static_cast<std::int64_t>(bytes.size());
}

std::vector<std::uint8_t> MemoryStream::TakeBuffer() {
    std::vector<std::uint8_t> taken = std::move(bytes);
    bytes.clear();
    position = 0;
    return taken;
}

void MemoryStream::ThrowIfClosed() const {
    if (isClosed) {
        throw ObjectDisposedError("The stream is closed");
    }
}

} // namespace NorvanePacketLibrary::IO
