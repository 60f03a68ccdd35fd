/*
 * Decodes binary data from a MemoryStream: little-endian numbers, UTF-8 characters and
 * length-prefixed strings. The stream's position is the state that the methods share, so values
 * have to be read in the order in which they were written. Numbers check the bytes left and then
 * copy straight from the stream's content, while characters are first decoded by Peek, which does
 * not move, and then skipped by their decoded length. Bad or missing data is reported by
 * exceptions, except where a bulk read returns fewer items or a character read returns -1 at the
 * end.
 */
#include "protocol/io/BinaryStreamReader.h"

#include "protocol/io/AsciiText.h"
#include "protocol/io/Errors.h"
#include "protocol/objects/Vector2.h"
#include "protocol/objects/Vector3.h"
#include "support/Portable.h"
#include "support/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace NorvanePacketLibrary::IO::Impl {

namespace {

// The longest UTF-8 encoding of one code point, so Peek never has to look at more bytes than this.
constexpr std::size_t MAX_UTF8_SEQUENCE = 4;

} // namespace

BinaryStreamReader::BinaryStreamReader(MemoryStream& input, bool leaveOpen)
    : stream(input)
    , isLeavingOpen(leaveOpen) {}

BinaryStreamReader::~BinaryStreamReader() {
    // Closing ends the stream for its other users too; pass leaveOpen as true when reading goes on
    // after this reader is gone.
    if (!isLeavingOpen) {
        stream.Close();
    }
}

// Checks without moving the position, so a read refused here leaves the stream where it was. The
// closed test comes first, so that a closed stream is reported as such and not as one that ran out
// of bytes.
void BinaryStreamReader::Require(std::size_t count, const char* what) const {
    if (stream.IsClosed()) {
        ThrowClosed();
    }
    if (static_cast<std::size_t>(stream.Remaining()) < count) {
        ThrowEndOfStream(count, what);
    }
}

void BinaryStreamReader::ThrowClosed() {
    throw ObjectDisposedError("The stream is closed");
}

void BinaryStreamReader::ThrowEndOfStream(std::size_t count, const char* what) const {
    const auto remaining = static_cast<std::size_t>(stream.Remaining());
    throw EndOfStreamError(std::string{"Unable to read beyond the end of the stream: "} + what +
                           " needs " + std::to_string(count) + " bytes, " +
                           std::to_string(remaining) + " left");
}

template <class T>
T BinaryStreamReader::ReadLittleEndian() {
    using Unsigned = std::make_unsigned_t<T>;
    // Must come before the pointer is taken: the copy below reads raw memory and has no bounds
    // check of its own.
    Require(sizeof(T), "a number");
    // Straight from the content: a copy through MemoryStream::Read costs more
    // than these few bytes.
    const auto start = static_cast<std::size_t>(stream.Position());
    const std::uint8_t* bytes = stream.Data().data() + start;
    stream.SetPosition(static_cast<std::int64_t>(start + sizeof(T)));
    Unsigned bits{0};
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, bytes, sizeof(T));
    } else {
        // Runs from the last byte, the most significant, down to the first. For the bytes 2C 01,
        // bits becomes 0x01, is shifted to 0x0100 and ends as 0x012C, which is 300.
        for (std::size_t i = sizeof(T); i-- > 0;) {
            if constexpr (sizeof(T) > 1) {
                bits = static_cast<Unsigned>(bits << 8);
            }
            bits = static_cast<Unsigned>(bits | bytes[i]);
        }
    }
    return static_cast<T>(bits);
}

// Decodes the next character and leaves the position alone; callers advance by the returned Length
// once they accept the character. Length 0 means the end of the stream.
BinaryStreamReader::PeekedCharacter BinaryStreamReader::Peek() const {
    if (stream.IsClosed()) {
        throw ObjectDisposedError("The stream is closed");
    }
    const auto remaining = static_cast<std::size_t>(stream.Remaining());
    if (remaining == 0) {
        return {};
    }
    const auto start = static_cast<std::size_t>(stream.Position());
    const auto available = stream.Data().subspan(start, std::min(remaining, MAX_UTF8_SEQUENCE));
    const auto decoded = Support::Utf8::DecodeFirst(
        {reinterpret_cast<const char*>(available.data()), available.size()});
    return {decoded.CodePoint, decoded.Length};
}

// Code points from 0x10000 up do not fit 16 bits: U+20AC comes back as one unit, U+1F600 throws
// FormatError.
char16_t BinaryStreamReader::ToSingleUnit(char32_t codePoint) const {
    if (codePoint >= 0x10000) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "The character U+%X needs a surrogate pair and cannot be read as one char",
                      static_cast<unsigned>(codePoint));
        throw FormatError(text);
    }
    return static_cast<char16_t>(codePoint);
}

int BinaryStreamReader::PeekChar() {
    const PeekedCharacter peeked = Peek();
    if (peeked.Length == 0) {
        return -1;
    }
    return ToSingleUnit(peeked.CodePoint);
}

// Returns -1 at the end, where ReadChar would throw. No char16_t converts to -1, so the two cannot
// be confused.
int BinaryStreamReader::Read() {
    if (Peek().Length == 0) {
        return -1;
    }
    return ReadChar();
}

int BinaryStreamReader::Read(std::span<std::uint8_t> buffer, int index, int count) {
    CheckRange(buffer.size(), index, count);
    return static_cast<int>(stream.Read(
        buffer.subspan(static_cast<std::size_t>(index), static_cast<std::size_t>(count))));
}

// Here count is in UTF-16 units, not characters or bytes. With "a" followed by U+1F600, a count of
// 3 fills all three units; a count of 2 stores only "a" and returns 1. A result below count
// therefore does not prove that the stream has ended.
int BinaryStreamReader::Read(std::span<char16_t> buffer, int index, int count) {
    CheckRange(buffer.size(), index, count);
    std::u16string units;
    int read{0};
    while (read < count) {
        const PeekedCharacter peeked = Peek();
        if (peeked.Length == 0) {
            break;
        }
        units.clear();
        Support::Utf8::AppendUtf16(units, peeked.CodePoint);
        if (read + static_cast<int>(units.size()) > count) {
            break; // a surrogate pair that does not fit stays unread
        }
        stream.Seek(static_cast<std::int64_t>(peeked.Length), SeekOrigin::Current);
        for (char16_t unit : units) {
            buffer[static_cast<std::size_t>(index + read++)] = unit;
        }
    }
    return read;
}

bool BinaryStreamReader::ReadBoolean() {
    return ReadByte() != 0;
}

std::uint8_t BinaryStreamReader::ReadByte() {
    Require(1, "a byte");
    return static_cast<std::uint8_t>(stream.ReadByte());
}

// Returns what is left when count asks for more: 10 with 4 bytes left gives 4. Limiting the size
// before the allocation also keeps a huge count from reserving more than the stream holds.
std::vector<std::uint8_t> BinaryStreamReader::ReadBytes(int count) {
    if (count < 0) {
        throw ArgumentError("count", "Count must not be negative: " + std::to_string(count));
    }
    // A count of 0 can never be short, so this tests only for a closed stream.
    Require(0, "bytes");
    const auto size =
        std::min(static_cast<std::size_t>(count), static_cast<std::size_t>(stream.Remaining()));
    std::vector<std::uint8_t> bytes(size);
    stream.Read(bytes);
    return bytes;
}

char16_t BinaryStreamReader::ReadChar() {
    const PeekedCharacter peeked = Peek();
    if (peeked.Length == 0) {
        throw EndOfStreamError("Unable to read beyond the end of the stream: a char");
    }
    // Converted before the seek, so a character that is refused stays unread.
    const char16_t unit = ToSingleUnit(peeked.CodePoint);
    stream.Seek(static_cast<std::int64_t>(peeked.Length), SeekOrigin::Current);
    return unit;
}

std::u16string BinaryStreamReader::ReadChars(int count) {
    if (count < 0) {
        throw ArgumentError("count", "Count must not be negative: " + std::to_string(count));
    }
    // Every character takes at least one byte, so the bytes left bound the size.
    std::u16string chars(
        std::min(static_cast<std::size_t>(count), static_cast<std::size_t>(stream.Remaining())),
        u'\0');
    // Cuts the string to the units really read. Three two-byte characters with a count of 10 give
    // a buffer of 6, of which 3 are kept.
    chars.resize(static_cast<std::size_t>(Read(chars, 0, static_cast<int>(chars.size()))));
    return chars;
}

double BinaryStreamReader::ReadDouble() {
    return Support::BitCast<double>(ReadLittleEndian<std::uint64_t>());
}

std::int16_t BinaryStreamReader::ReadInt16() {
    return ReadLittleEndian<std::int16_t>();
}

std::int32_t BinaryStreamReader::ReadInt32() {
    return ReadLittleEndian<std::int32_t>();
}

std::int64_t BinaryStreamReader::ReadInt64() {
    return ReadLittleEndian<std::int64_t>();
}

std::int8_t BinaryStreamReader::ReadSByte() {
    return static_cast<std::int8_t>(ReadByte());
}

float BinaryStreamReader::ReadSingle() {
    return Support::BitCast<float>(ReadLittleEndian<std::uint32_t>());
}

// The prefix counts bytes, not characters, and Read7BitEncodedInt never returns a negative one.
std::string BinaryStreamReader::ReadString() {
    const std::int64_t start = stream.Position();
    const std::int32_t length = Read7BitEncodedInt();
    if (length > stream.Remaining()) {
        const std::int64_t remaining = stream.Remaining();
        // Goes back to before the prefix, so the whole string is still unread when the exception
        // arrives.
        stream.SetPosition(start);
        throw EndOfStreamError("Unable to read beyond the end of the stream: a string of " +
                               std::to_string(length) + " bytes, " + std::to_string(remaining) +
                               " left");
    }
    // Straight from the content: one allocation for the result (none within
    // the short-string buffer), none for a staging copy. ASCII, the usual
    // case, needs no decoding.
    const auto begin = static_cast<std::size_t>(stream.Position());
    const std::string_view bytes{reinterpret_cast<const char*>(stream.Data().data()) + begin,
                                 static_cast<std::size_t>(length)};
    std::string text = IsAscii(bytes) ? std::string{bytes} : Support::Utf8::Sanitize(bytes);
    // Advances by the prefix's byte count, whatever the length of the text that Sanitize returned.
    stream.SetPosition(static_cast<std::int64_t>(begin) + length);
    return text;
}

std::uint16_t BinaryStreamReader::ReadUInt16() {
    return ReadLittleEndian<std::uint16_t>();
}

std::uint32_t BinaryStreamReader::ReadUInt32() {
    return ReadLittleEndian<std::uint32_t>();
}

std::uint64_t BinaryStreamReader::ReadUInt64() {
    return ReadLittleEndian<std::uint64_t>();
}

std::shared_ptr<Packets::Objects::Vector2> BinaryStreamReader::ReadVector2() {
    return ReadSerializable<Packets::Objects::Vector2>();
}

std::shared_ptr<Packets::Objects::Vector3> BinaryStreamReader::ReadVector3() {
    return ReadSerializable<Packets::Objects::Vector3>();
}

// The wire holds signed milliseconds since the Unix epoch, so 86400000 is 2 January 1970. The
// range is checked before the conversion; by then the eight bytes have been consumed.
Support::DateTime BinaryStreamReader::ReadDateTime() {
    const std::int64_t milliseconds = ReadInt64();
    if (milliseconds < Support::DateTime::MIN_UNIX_MILLISECONDS ||
        milliseconds > Support::DateTime::MAX_UNIX_MILLISECONDS) {
        throw FormatError("Date-time out of range: " + std::to_string(milliseconds) +
                          " ms since the Unix epoch");
    }
    return Support::DateTime::FromUnixMilliseconds(milliseconds);
}

// Each byte carries seven bits, lowest group first, and a set high bit says that another byte
// follows. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
std::int32_t BinaryStreamReader::Read7BitEncodedInt() {
    const std::int64_t start = stream.Position();
    // One byte, the length of every string under 128 bytes.
    if (!stream.IsClosed() && stream.Remaining() > 0) {
        const std::uint8_t first = stream.Data()[static_cast<std::size_t>(start)];
        if (first < 0x80) {
            stream.SetPosition(start + 1);
            return first;
        }
    }
    constexpr int MAX_BYTES = 5;
    // Five groups can make 35 bits, so the sum needs 64 bits for the range check to see the true
    // value. FF FF FF FF 0F comes to 4294967295 and is refused.
    std::uint64_t value{0};
    for (int i = 0; i < MAX_BYTES; ++i) {
        if (stream.Remaining() == 0) {
            stream.SetPosition(start);
            throw EndOfStreamError(
                "Unable to read beyond the end of the stream: a 7-bit encoded length");
        }
        const auto byte = static_cast<std::uint8_t>(stream.ReadByte());
        value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                throw FormatError("Invalid string length " + std::to_string(value) +
                                  ": it does not fit a non-negative 32-bit number");
            }
            return static_cast<std::int32_t>(value);
        }
    }
    // Reached when the fifth byte still has its high bit set.
    throw FormatError("Invalid 7-bit encoded length: more than five bytes");
}

} // namespace NorvanePacketLibrary::IO::Impl
