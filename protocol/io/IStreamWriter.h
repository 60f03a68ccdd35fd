#pragma once

#include "protocol/io/Errors.h"
#include "protocol/io/IStreamSerializable.h"
#include "protocol/io/MemoryStream.h"
#include "support/DateTime.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace NorvanePacketLibrary::IO {

// Writes values one after the other. The binary writer produces the wire
// encoding; the string writer renders the same calls as the text that event
// signatures are computed over. Derived classes add `using IStreamWriter::Write;`
// so that the convenience overloads below stay visible.
class IStreamWriter {
public:
    virtual ~IStreamWriter() = default;

    virtual void Flush() = 0;
    virtual std::int64_t Seek(int offset, SeekOrigin origin) = 0;
    virtual void Write(bool value) = 0;
    virtual void Write(std::uint8_t value) = 0;
    virtual void Write(std::span<const std::uint8_t> buffer) = 0;
    virtual void Write(std::span<const std::uint8_t> buffer, int index, int count) = 0;
    // One UTF-16 code unit; a lone surrogate fails where it has no text form.
    virtual void Write(char16_t ch) = 0;
    virtual void Write(std::u16string_view chars) = 0;
    virtual void Write(std::u16string_view chars, int index, int count) = 0;
    virtual void Write(double value) = 0;
    virtual void Write(std::int16_t value) = 0;
    virtual void Write(std::int32_t value) = 0;
    virtual void Write(std::int64_t value) = 0;
    virtual void Write(std::int8_t value) = 0;
    virtual void Write(float value) = 0;
    // A present string (UTF-8; ill-formed bytes are written as U+FFFD).
    virtual void Write(std::string_view value) = 0;
    virtual void Write(std::uint16_t value) = 0;
    virtual void Write(std::uint32_t value) = 0;
    virtual void Write(std::uint64_t value) = 0;
    virtual void Write(const Support::DateTime& dateTime) = 0;
    // A present object; nullptr fails with ArgumentError.
    virtual void Write(const IStreamSerializable* serializable) = 0;
    // A sequence of present objects; a nullptr element fails with ArgumentError.
    virtual void Write(std::span<const IStreamSerializable* const> serializables) = 0;

    // Values one after the other, exactly as that many single writes: the
    // binary writer copies them at once, so the packets' runs of coordinates
    // and of small numbers cost one write, not one each.
    virtual void Write(std::span<const float> values) {
        for (const float value : values) {
            Write(value);
        }
    }
    virtual void Write(std::span<const std::uint16_t> values) {
        for (const std::uint16_t value : values) {
            Write(value);
        }
    }

    void Write(const std::string& value) { Write(std::string_view{value}); }
    // An absent string has no wire form: fails with ArgumentError. The text
    // writer renders it as nothing instead.
    virtual void Write(const std::optional<std::string>& value) {
        if (!value) {
            throw ArgumentError("value", "An absent string cannot be written");
        }
        Write(std::string_view{*value});
    }
    void Write(const IStreamSerializable& serializable) { Write(&serializable); }

    template <class T>
    requires std::is_base_of_v<IStreamSerializable, T>
    void Write(const std::shared_ptr<T>& serializable) {
        Write(static_cast<const IStreamSerializable*>(serializable.get()));
    }

    // An absent list cannot be written: fails with ArgumentError.
    template <class T>
    requires std::is_base_of_v<IStreamSerializable, T>
    void Write(const std::shared_ptr<std::vector<std::shared_ptr<T>>>& list) {
        if (!list) {
            throw ArgumentError("serializables", "An absent list cannot be written");
        }
        // The element pointers of lists up to LIST_ON_STACK long stay on the
        // stack, so writing a packet's usual lists allocates nothing.
        constexpr std::size_t LIST_ON_STACK = 16;
        std::array<const IStreamSerializable*, LIST_ON_STACK> onStack{};
        std::vector<const IStreamSerializable*> onHeap;
        std::span<const IStreamSerializable*> elements;
        if (list->size() <= LIST_ON_STACK) {
            elements = std::span{onStack}.first(list->size());
        } else {
            onHeap.resize(list->size());
            elements = onHeap;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            elements[i] = (*list)[i].get();
        }
        Write(std::span<const IStreamSerializable* const>{elements});
    }

    // Every other argument type is refused at compile time: without this, a
    // string literal would quietly pick Write(bool) and a char Write(int32_t).
    template <class T>
    requires(!std::is_base_of_v<IStreamSerializable, std::remove_cvref_t<T>>) void Write(T) =
        delete;
};

} // namespace NorvanePacketLibrary::IO
