#pragma once

#include "protocol/io/IStreamWriter.h"

#include <string>

namespace NorvanePacketLibrary::IO::Impl {

// Renders writes as text, the form that event signatures are computed over.
// The text is kept as UTF-16 because byte, short and ushort fields become
// single code units, and two adjacent ones can form a surrogate pair. Numbers
// are culture-independent; nothing separates two writes.
class StringStreamWriter : public IStreamWriter {
public:
    StringStreamWriter() = default;

    using IStreamWriter::Write;

    void Flush() override;
    // Fails with NotSupportedError.
    std::int64_t Seek(int offset, SeekOrigin origin) override;
    void Write(bool value) override;
    // The character with the byte's code, then the digit 1.
    void Write(std::uint8_t value) override;
    void Write(std::span<const std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> buffer, int index, int count) override;
    void Write(char16_t ch) override;
    void Write(std::u16string_view chars) override;
    void Write(std::u16string_view chars, int index, int count) override;
    void Write(double value) override;
    void Write(std::int16_t value) override;
    void Write(std::int32_t value) override;
    void Write(std::int64_t value) override;
    void Write(std::int8_t value) override;
    void Write(float value) override;
    void Write(std::string_view value) override;
    // An absent string renders as nothing.
    void Write(const std::optional<std::string>& value) override;
    void Write(std::uint16_t value) override;
    void Write(std::uint32_t value) override;
    void Write(std::uint64_t value) override;
    // The UTC milliseconds since the Unix epoch.
    void Write(const Support::DateTime& dateTime) override;
    // "{", the object's own writes, "}".
    void Write(const IStreamSerializable* serializable) override;
    // Each element as above; no count, no separator.
    void Write(std::span<const IStreamSerializable* const> serializables) override;

    const std::u16string& Text() const { return text; }
    // Valid surrogate pairs become one 4-byte sequence, unpaired surrogates U+FFFD.
    std::string ToUtf8() const;

private:
    void AppendAscii(std::string_view ascii);

    std::u16string text;
};

} // namespace NorvanePacketLibrary::IO::Impl
