#pragma once

#include "protocol/io/IStreamWriter.h"
#include "protocol/io/MemoryStream.h"

namespace NorvanePacketLibrary::IO::Impl {

// Writes the wire encoding: little-endian numbers, strings as a 7-bit encoded
// byte count followed by UTF-8, date-times as signed Unix milliseconds, nested
// objects inline and lists after a 32-bit count. Writes go straight to the
// stream; nothing is buffered. Closes the stream when destroyed.
class BinaryStreamWriter : public IStreamWriter {
public:
    explicit BinaryStreamWriter(MemoryStream& output);
    ~BinaryStreamWriter() override;

    BinaryStreamWriter(const BinaryStreamWriter&) = delete;
    BinaryStreamWriter& operator=(const BinaryStreamWriter&) = delete;

    using IStreamWriter::Write;

    void Flush() override;
    std::int64_t Seek(int offset, SeekOrigin origin) override;
    void Write(bool value) override;
    void Write(std::uint8_t value) override;
    void Write(std::span<const std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> buffer, int index, int count) override;
    // Fails with FormatError for a lone surrogate.
    void Write(char16_t ch) override;
    // Unpaired surrogates are written as U+FFFD.
    void Write(std::u16string_view chars) override;
    void Write(std::u16string_view chars, int index, int count) override;
    void Write(double value) override;
    void Write(std::int16_t value) override;
    void Write(std::int32_t value) override;
    void Write(std::int64_t value) override;
    void Write(std::int8_t value) override;
    void Write(float value) override;
    void Write(std::string_view value) override;
    void Write(std::uint16_t value) override;
    void Write(std::uint32_t value) override;
    void Write(std::uint64_t value) override;
    void Write(std::span<const float> values) override;
    void Write(std::span<const std::uint16_t> values) override;
    void Write(const Support::DateTime& dateTime) override;
    void Write(const IStreamSerializable* serializable) override;
    void Write(std::span<const IStreamSerializable* const> serializables) override;

    // The 7-bit encoded form of a string's byte count: seven bits per byte,
    // lowest first, high bit set when another byte follows (1 to 5 bytes).
    void Write7BitEncodedInt(std::uint32_t value);

private:
    template <class T>
    void WriteLittleEndian(T value);
    template <class T>
    void WriteAllLittleEndian(std::span<const T> values);
    // `bytes` is well-formed UTF-8: its length, then the bytes.
    void WriteString(std::string_view bytes);

    MemoryStream& stream;
};

} // namespace NorvanePacketLibrary::IO::Impl
