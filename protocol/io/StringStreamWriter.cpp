/*
 * Appends each write to one UTF-16 string, with the overload chosen by the argument's type
 * deciding the form: wider integers and floats become number text, while 8-bit and 16-bit integers
 * become code units. Objects call back into the same writer through Serialize, so nested ones come
 * out in nested braces. Values have no border between them: the ints 1 and 23 give the same "123"
 * as 12 and 3.
 */
#include "protocol/io/StringStreamWriter.h"

#include "protocol/io/Errors.h"
#include "protocol/io/NumberText.h"
#include "support/Utf8.h"

#include <string>

namespace NorvanePacketLibrary::IO::Impl {

// Widens char by char without decoding, so it suits ASCII alone; UTF-8 strings go through ToUtf16
// instead.
void StringStreamWriter::AppendAscii(std::string_view ascii) {
    text.append(ascii.begin(), ascii.end());
}

void StringStreamWriter::Flush() {}

std::int64_t StringStreamWriter::Seek(int, SeekOrigin) {
    throw NotSupportedError("The text writer cannot seek");
}

void StringStreamWriter::Write(bool value) {
    AppendAscii(value ? "True" : "False");
}

void StringStreamWriter::Write(std::uint8_t value) {
    text.push_back(static_cast<char16_t>(value));
    text.push_back(u'1');
}

// Unlike the single byte, no digit follows: bytes 65 and 66 give "AB", but 65 written alone gives
// "A1".
void StringStreamWriter::Write(std::span<const std::uint8_t> buffer) {
    text.append(buffer.begin(), buffer.end());
}

void StringStreamWriter::Write(std::span<const std::uint8_t> buffer, int index, int count) {
    // Checked before the casts, which would turn a negative index or count into a huge size.
    CheckRange(buffer.size(), index, count);
    Write(buffer.subspan(static_cast<std::size_t>(index), static_cast<std::size_t>(count)));
}

void StringStreamWriter::Write(char16_t ch) {
    text.push_back(ch);
}

void StringStreamWriter::Write(std::u16string_view chars) {
    text.append(chars);
}

void StringStreamWriter::Write(std::u16string_view chars, int index, int count) {
    CheckRange(chars.size(), index, count);
    text.append(chars.substr(static_cast<std::size_t>(index), static_cast<std::size_t>(count)));
}

void StringStreamWriter::Write(double value) {
    AppendAscii(FormatGeneral(value));
}

// The short 65 gives "A", the int 65 gives "65", so changing a field's integer type changes the
// text.
void StringStreamWriter::Write(std::int16_t value) {
    text.push_back(static_cast<char16_t>(static_cast<std::uint16_t>(value)));
}

void StringStreamWriter::Write(std::int32_t value) {
    AppendAscii(FormatInteger(std::int64_t{value}));
}

void StringStreamWriter::Write(std::int64_t value) {
    AppendAscii(FormatInteger(value));
}

void StringStreamWriter::Write(std::int8_t value) {
    // Widened with its sign: -1 becomes U+FFFF.
    text.push_back(static_cast<char16_t>(static_cast<std::uint16_t>(std::int16_t{value})));
}

// Kept apart from double: 0.1F gives "0.1" here, but widened first it would give
// "0.100000001490116".
void StringStreamWriter::Write(float value) {
    AppendAscii(FormatGeneral(value));
}

void StringStreamWriter::Write(std::string_view value) {
    text.append(Support::Utf8::ToUtf16(value));
}

void StringStreamWriter::Write(const std::optional<std::string>& value) {
    if (value) {
        Write(std::string_view{*value});
    }
}

void StringStreamWriter::Write(std::uint16_t value) {
    text.push_back(static_cast<char16_t>(value));
}

void StringStreamWriter::Write(std::uint32_t value) {
    AppendAscii(FormatInteger(std::uint64_t{value}));
}

void StringStreamWriter::Write(std::uint64_t value) {
    AppendAscii(FormatInteger(value));
}

void StringStreamWriter::Write(const Support::DateTime& dateTime) {
    AppendAscii(FormatInteger(dateTime.ToUnixMilliseconds()));
}

void StringStreamWriter::Write(const IStreamSerializable* serializable) {
    if (serializable == nullptr) {
        throw ArgumentError("serializable", "An absent object cannot be written");
    }
    // A GroupResult of "A" and 1.5 gives "{A1.5}".
    text.push_back(u'{');
    serializable->Serialize(*this);
    text.push_back(u'}');
}

void StringStreamWriter::Write(std::span<const IStreamSerializable* const> serializables) {
    // The whole list is checked first, so an absent element fails before any of the list is
    // appended.
    for (std::size_t i = 0; i < serializables.size(); ++i) {
        if (serializables[i] == nullptr) {
            throw ArgumentError("serializables",
                                "Element " + std::to_string(i) + " of the list is absent");
        }
    }
    for (const IStreamSerializable* element : serializables) {
        Write(element);
    }
}

// Converts the joined text at once, since the two halves of a surrogate pair may come from
// separate writes.
std::string StringStreamWriter::ToUtf8() const {
    return Support::Utf8::FromUtf16(text);
}

} // namespace NorvanePacketLibrary::IO::Impl
