#pragma once

#include "protocol/io/IStreamSerializable.h"
#include "support/BlockPool.h"
#include "support/DateTime.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace NorvanePacketLibrary::Packets::Objects {
class Vector2;
class Vector3;
} // namespace NorvanePacketLibrary::Packets::Objects

namespace NorvanePacketLibrary::IO {

// Reads what the writer of the same type wrote. Every read fails with
// EndOfStreamError when the data ends first, and allocates no more than the
// bytes that are actually there.
class IStreamReader {
public:
    virtual ~IStreamReader() = default;

    // The next character without consuming it, or -1 at the end.
    virtual int PeekChar() = 0;
    // The next character, or -1 at the end.
    virtual int Read() = 0;
    virtual int Read(std::span<std::uint8_t> buffer, int index, int count) = 0;
    virtual int Read(std::span<char16_t> buffer, int index, int count) = 0;
    virtual bool ReadBoolean() = 0;
    virtual std::uint8_t ReadByte() = 0;
    // Shorter than `count` when the data ends first.
    virtual std::vector<std::uint8_t> ReadBytes(int count) = 0;
    virtual char16_t ReadChar() = 0;
    virtual std::u16string ReadChars(int count) = 0;
    virtual double ReadDouble() = 0;
    virtual std::int16_t ReadInt16() = 0;
    virtual std::int32_t ReadInt32() = 0;
    virtual std::int64_t ReadInt64() = 0;
    virtual std::int8_t ReadSByte() = 0;
    virtual float ReadSingle() = 0;
    // Always valid UTF-8: ill-formed bytes read as U+FFFD.
    virtual std::string ReadString() = 0;
    virtual std::uint16_t ReadUInt16() = 0;
    virtual std::uint32_t ReadUInt32() = 0;
    virtual std::uint64_t ReadUInt64() = 0;
    virtual std::shared_ptr<Packets::Objects::Vector2> ReadVector2() = 0;
    virtual std::shared_ptr<Packets::Objects::Vector3> ReadVector3() = 0;
    // Marked UTC; fails with FormatError outside year 1 … 9999.
    virtual Support::DateTime ReadDateTime() = 0;

    template <class T>
    requires std::is_base_of_v<IStreamSerializable, T> && std::is_default_constructible_v<T>
        std::shared_ptr<T> ReadSerializable() {
        auto value = Support::MakePooled<T>();
        value->Deserialize(*this);
        return value;
    }

    // A count below 1 gives an empty list. At most LIST_RESERVE elements are
    // reserved up front (the lists of a game hold up to ten): a count larger
    // than the data runs into the end of the data element by element instead
    // of allocating for the count.
    template <class T>
    requires std::is_base_of_v<IStreamSerializable, T> && std::is_default_constructible_v<T>
        std::vector<std::shared_ptr<T>> ReadList() {
        constexpr std::int32_t LIST_RESERVE = 16;
        const std::int32_t count = ReadInt32();
        std::vector<std::shared_ptr<T>> list;
        if (count > 0) {
            list.reserve(static_cast<std::size_t>(std::min(count, LIST_RESERVE)));
        }
        for (std::int32_t i = 0; i < count; ++i) {
            list.push_back(ReadSerializable<T>());
        }
        return list;
    }
};

} // namespace NorvanePacketLibrary::IO
