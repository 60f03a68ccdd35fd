#include "protocol/io/MemoryStream.h"

#include "protocol/io/Errors.h"

#include <algorithm>
#include <functional>
#include <string>

namespace NorvanePacketLibrary::IO {

namespace {

// The storage of a stream that outgrows its first capacity jumps to at least
// this, so a frame that outgrows the sender's 64 bytes is reallocated once
// rather than once per doubling.
constexpr std::size_t MIN_GROWN_CAPACITY = 1024;

// Whether `pointer` lies inside `range` (std::less: a total order also for
// pointers into different objects).
bool IsInside(const std::uint8_t* pointer, std::span<const std::uint8_t> range) {
    const std::less<const std::uint8_t*> before;
    return !range.empty() && !before(pointer, range.data()) &&
           before(pointer, range.data() + range.size());
}

} // namespace

MemoryStream::MemoryStream(std::size_t initialCapacity)
    : storage(initialCapacity) {}

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes)
    : storage(std::move(bytes))
    , length{storage.size()} {}

std::size_t MemoryStream::Read(std::span<std::uint8_t> destination) {
    ThrowIfClosed();
    const auto available = static_cast<std::size_t>(Remaining());
    const std::size_t count = std::min(available, destination.size());
    if (count > 0) {
        std::memcpy(destination.data(), storage.data() + position, count);
        position += static_cast<std::int64_t>(count);
    }
    return count;
}

void MemoryStream::WriteGrowing(std::span<const std::uint8_t> data) {
    const auto start = static_cast<std::size_t>(position);
    const std::size_t end = start + data.size();
    // `data` may point into this stream's own storage, which growing moves:
    // keep its offset rather than its address.
    const bool isOwn = IsInside(data.data(), storage);
    const std::size_t sourceOffset =
        isOwn ? static_cast<std::size_t>(data.data() - storage.data()) : 0;
    Reserve(end);
    const std::uint8_t* source = isOwn ? storage.data() + sourceOffset : data.data();
    std::memmove(storage.data() + start, source, data.size());
    // The gap after the copy, which may have read from it.
    if (start > length) {
        std::memset(storage.data() + length, 0, start - length);
    }
    Advance(end);
}

void MemoryStream::Reserve(std::size_t size) {
    if (size <= storage.size()) {
        return;
    }
    storage.resize(std::max({size, storage.size() * 2, MIN_GROWN_CAPACITY}));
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

void MemoryStream::ThrowClosed() {
    throw ObjectDisposedError("The stream is closed");
}

void MemoryStream::ThrowNegativePosition(std::int64_t newPosition) {
    throw ArgumentError("value",
                        "The position must not be negative: " + std::to_string(newPosition));
}

void MemoryStream::ThrowOutsideContent(std::size_t offset, std::size_t size) const {
    throw ArgumentError("offset", "Bytes " + std::to_string(offset) + " to " +
                                      std::to_string(offset + size) + " lie outside the " +
                                      std::to_string(length) + " bytes of content");
}

void MemoryStream::SetLength(std::int64_t newLength) {
    ThrowIfClosed();
    if (newLength < 0) {
        throw ArgumentError("value",
                            "The length must not be negative: " + std::to_string(newLength));
    }
    const auto size = static_cast<std::size_t>(newLength);
    if (size > length) {
        Reserve(size);
        std::memset(storage.data() + length, 0, size - length);
    }
    length = size;
}

void MemoryStream::WriteToStart(std::span<const std::uint8_t> data) {
    ThrowIfClosed();
    if (IsInside(data.data(), storage)) {
        // memmove copes with `data` lying anywhere inside the storage.
        std::memmove(storage.data(), data.data(), data.size());
    } else if (data.size() > storage.size()) {
        storage.assign(data.begin(), data.end());
    } else if (!data.empty()) {
        std::memcpy(storage.data(), data.data(), data.size());
    }
    length = data.size();
    position = static_cast<std::int64_t>(length);
}

std::vector<std::uint8_t> MemoryStream::TakeBuffer() {
    storage.resize(length); // shrinks in place: no copy
    std::vector<std::uint8_t> taken = std::move(storage);
    storage.clear();
    length = 0;
    position = 0;
    return taken;
}

} // namespace NorvanePacketLibrary::IO
