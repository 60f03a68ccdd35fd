/*
 * Turns typed values into bytes at the current position of the shared MemoryStream. Wider integers
 * are split low byte first, floating-point values pass through as their bit patterns, and text is
 * converted to UTF-8 before it is written. Objects are handed this same writer and write their own
 * fields, so nesting is plain recursion. The writer keeps no state besides the stream reference,
 * which makes the order of calls the layout of the data. The stream must outlive the writer, whose
 * destructor still uses it.
 */
#include "protocol/io/BinaryStreamWriter.h"

#include "protocol/io/AsciiText.h"
#include "protocol/io/Errors.h"
#include "support/Portable.h"
#include "support/Utf8.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace NorvanePacketLibrary::IO::Impl {

namespace {

// Borrows the string's storage, so the string has to stay alive and unchanged until the stream has
// copied the bytes.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

BinaryStreamWriter::BinaryStreamWriter(MemoryStream& output)
    : stream(output) {}

BinaryStreamWriter::~BinaryStreamWriter() {
    // Closing only sets a flag: the content stays, and TakeBuffer can still hand it out.
    stream.Close();
}

// T must be an integer type, as make_unsigned_t requires. Going through the unsigned form keeps
// the two's complement bits: the 16-bit value -2 becomes 0xFFFE and goes out as FE FF.
template <class T>
void BinaryStreamWriter::WriteLittleEndian(T value) {
    using Unsigned = std::make_unsigned_t<T>;
    auto bits = static_cast<Unsigned>(value);
    std::array<std::uint8_t, sizeof(T)> bytes{};
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes.data(), &bits, sizeof(T));
    } else {
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(bits & 0xFF);
            if constexpr (sizeof(T) > 1) {
                bits = static_cast<Unsigned>(bits >> 8);
            }
        }
    }
    stream.Write(bytes);
}

template <class T>
void BinaryStreamWriter::WriteAllLittleEndian(std::span<const T> values) {
    // On a little-endian machine the array in memory already has the wire layout, so one copy
    // does. No count is written; the reading side must know how many values follow.
    if constexpr (std::endian::native == std::endian::little) {
        stream.Write({reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()});
    } else {
        for (const T value : values) {
            Write(value);
        }
    }
}

void BinaryStreamWriter::Flush() {}

std::int64_t BinaryStreamWriter::Seek(int offset, SeekOrigin origin) {
    // A position past the end is accepted, and the next non-empty write fills the gap with zeros.
    // After seeking back, writes replace the existing bytes.
    return stream.Seek(offset, origin);
}

void BinaryStreamWriter::Write(bool value) {
    stream.WriteByte(value ? 1 : 0);
}

void BinaryStreamWriter::Write(std::uint8_t value) {
    stream.WriteByte(value);
}

void BinaryStreamWriter::Write(std::span<const std::uint8_t> buffer) {
    stream.Write(buffer);
}

void BinaryStreamWriter::Write(std::span<const std::uint8_t> buffer, int index, int count) {
    // Must come before the casts below, which would turn a negative index or count into a huge
    // size.
    CheckRange(buffer.size(), index, count);
    stream.Write(buffer.subspan(static_cast<std::size_t>(index), static_cast<std::size_t>(count)));
}

void BinaryStreamWriter::Write(char16_t ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) {
        char text[64];
        std::snprintf(text, sizeof text, "A lone surrogate (U+%04X) has no UTF-8 form",
                      static_cast<unsigned>(ch));
        throw FormatError(text);
    }
    // One unit gives one to three bytes: U+20AC goes out as E2 82 AC.
    std::string bytes;
    Support::Utf8::AppendCodePoint(bytes, ch);
    stream.Write(AsBytes(bytes));
}

void BinaryStreamWriter::Write(std::u16string_view chars) {
    // No length goes out ahead of these bytes, unlike the string_view overload.
    const std::string bytes = Support::Utf8::FromUtf16(chars);
    stream.Write(AsBytes(bytes));
}

void BinaryStreamWriter::Write(std::u16string_view chars, int index, int count) {
    // The range counts UTF-16 units, not bytes, so one that splits a surrogate pair leaves an
    // unpaired half.
    CheckRange(chars.size(), index, count);
    Write(chars.substr(static_cast<std::size_t>(index), static_cast<std::size_t>(count)));
}

void BinaryStreamWriter::Write(double value) {
    // Keeps the bit pattern where a cast would convert the number: 1.0 is 0x3FF0000000000000,
    // written as six 00 bytes, then F0 3F.
    WriteLittleEndian(Support::BitCast<std::uint64_t>(value));
}

void BinaryStreamWriter::Write(std::int16_t value) {
    WriteLittleEndian(value);
}

void BinaryStreamWriter::Write(std::int32_t value) {
    WriteLittleEndian(value);
}

void BinaryStreamWriter::Write(std::int64_t value) {
    WriteLittleEndian(value);
}

void BinaryStreamWriter::Write(std::int8_t value) {
    stream.WriteByte(static_cast<std::uint8_t>(value));
}

void BinaryStreamWriter::Write(float value) {
    WriteLittleEndian(Support::BitCast<std::uint32_t>(value));
}

void BinaryStreamWriter::Write(std::string_view value) {
    // Well-formed text (the usual case, and ASCII nearly always) goes out
    // without a sanitised copy.
    if (IsAscii(value) || Support::Utf8::IsValid(value)) {
        WriteString(value);
        return;
    }
    // Replacing bad bytes can change the size, so the length prefix has to be taken from the
    // repaired copy.
    WriteString(Support::Utf8::Sanitize(value));
}

void BinaryStreamWriter::WriteString(std::string_view bytes) {
    // The reader accepts only a non-negative 32-bit length. Checking first means that a refused
    // string writes nothing.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw ArgumentError("value", "String too long to encode: " + std::to_string(bytes.size()) +
                                         " bytes");
    }
    Write7BitEncodedInt(static_cast<std::uint32_t>(bytes.size()));
    stream.Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

void BinaryStreamWriter::Write(std::uint16_t value) {
    WriteLittleEndian(value);
}

void BinaryStreamWriter::Write(std::uint32_t value) {
    WriteLittleEndian(value);
}

void BinaryStreamWriter::Write(std::uint64_t value) {
    WriteLittleEndian(value);
}

void BinaryStreamWriter::Write(std::span<const float> values) {
    WriteAllLittleEndian(values);
}

void BinaryStreamWriter::Write(std::span<const std::uint16_t> values) {
    WriteAllLittleEndian(values);
}

void BinaryStreamWriter::Write(const Support::DateTime& dateTime) {
    // The wire width follows the return type of ToUnixMilliseconds, so changing that type changes
    // the encoding.
    WriteLittleEndian(dateTime.ToUnixMilliseconds());
}

void BinaryStreamWriter::Write(const IStreamSerializable* serializable) {
    if (serializable == nullptr) {
        throw ArgumentError("serializable", "An absent object cannot be written");
    }
    // Neither type nor size is recorded. If Serialize throws, the bytes it has already written
    // stay in the stream.
    serializable->Serialize(*this);
}

void BinaryStreamWriter::Write(std::span<const IStreamSerializable* const> serializables) {
    if (serializables.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw ArgumentError("serializables",
                            "Too many elements to encode: " + std::to_string(serializables.size()));
    }
    // Checked before the count goes out, so that a refused list leaves no
    // partial encoding behind.
    for (std::size_t i = 0; i < serializables.size(); ++i) {
        if (serializables[i] == nullptr) {
            throw ArgumentError("serializables",
                                "Element " + std::to_string(i) + " of the list is absent");
        }
    }
    // Signed 32-bit to match ReadList, which reads the count with ReadInt32. An empty list is just
    // four zero bytes.
    WriteLittleEndian(static_cast<std::int32_t>(serializables.size()));
    for (const IStreamSerializable* element : serializables) {
        element->Serialize(*this);
    }
}

// For 300 (0x12C) the low seven bits 0x2C go out as AC, then the remaining 2 as 02. Zero skips the
// loop and still takes one byte.
void BinaryStreamWriter::Write7BitEncodedInt(std::uint32_t value) {
    while (value >= 0x80) {
        stream.WriteByte(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    stream.WriteByte(static_cast<std::uint8_t>(value));
}

} // namespace NorvanePacketLibrary::IO::Impl
