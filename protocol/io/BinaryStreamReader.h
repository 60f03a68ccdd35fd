#pragma once

#include "protocol/io/IStreamReader.h"
#include "protocol/io/MemoryStream.h"

namespace NorvanePacketLibrary::IO::Impl {

// Reads the wire encoding that BinaryStreamWriter writes. Every read checks
// the bytes left first: one that needs more fails with EndOfStreamError and
// leaves the position where it was, and nothing is allocated for a length or
// count before the bytes behind it are known to be there. Closes the stream
// when destroyed unless constructed with leaveOpen.
class BinaryStreamReader : public IStreamReader {
public:
    explicit BinaryStreamReader(MemoryStream& input, bool leaveOpen = false);
    ~BinaryStreamReader() override;

    BinaryStreamReader(const BinaryStreamReader&) = delete;
    BinaryStreamReader& operator=(const BinaryStreamReader&) = delete;

    // Characters are decoded from UTF-8, ill-formed bytes as U+FFFD (a
    // sequence cut off by the end of the data counts as ill-formed). A single
    // character cannot hold one outside the BMP: PeekChar, Read() and ReadChar
    // fail with FormatError there, while the buffer reads and ReadChars store
    // it as a surrogate pair when both units fit.
    int PeekChar() override;
    int Read() override;
    int Read(std::span<std::uint8_t> buffer, int index, int count) override;
    int Read(std::span<char16_t> buffer, int index, int count) override;
    bool ReadBoolean() override;
    std::uint8_t ReadByte() override;
    std::vector<std::uint8_t> ReadBytes(int count) override;
    char16_t ReadChar() override;
    std::u16string ReadChars(int count) override;
    double ReadDouble() override;
    std::int16_t ReadInt16() override;
    std::int32_t ReadInt32() override;
    std::int64_t ReadInt64() override;
    std::int8_t ReadSByte() override;
    float ReadSingle() override;
    std::string ReadString() override;
    std::uint16_t ReadUInt16() override;
    std::uint32_t ReadUInt32() override;
    std::uint64_t ReadUInt64() override;
    std::shared_ptr<Packets::Objects::Vector2> ReadVector2() override;
    std::shared_ptr<Packets::Objects::Vector3> ReadVector3() override;
    Support::DateTime ReadDateTime() override;

    // A string's byte count: at most five bytes, and it must fit a
    // non-negative 32-bit number; fails with FormatError otherwise.
    std::int32_t Read7BitEncodedInt();

private:
    template <class T>
    T ReadLittleEndian();
    // Fails with EndOfStreamError unless `count` bytes are left.
    void Require(std::size_t count, const char* what) const;
    [[noreturn]] static void ThrowClosed();
    [[noreturn]] void ThrowEndOfStream(std::size_t count, const char* what) const;
    // Decodes the character at the position without consuming it; Length is
    // 0 at the end.
    struct PeekedCharacter {
        char32_t CodePoint{0};
        std::size_t Length{0};
    };
    PeekedCharacter Peek() const;
    char16_t ToSingleUnit(char32_t codePoint) const;

    MemoryStream& stream;
    bool isLeavingOpen{false};
};

} // namespace NorvanePacketLibrary::IO::Impl
