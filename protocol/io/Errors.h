#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace NorvanePacketLibrary::IO {

// The base of every failure that the packet library raises.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read needed more bytes than the data holds.
class EndOfStreamError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

// The bytes do not form a valid value (a bad length prefix, a date-time out of
// range, a lone surrogate).
class FormatError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

// An argument was absent or out of range; `ParamName` names the parameter.
class ArgumentError : public ProtocolError {
public:
    ArgumentError(std::string paramName, const std::string& message)
        : ProtocolError(message + " (Parameter '" + paramName + "')")
        , paramName(std::move(paramName)) {}

    const std::string& ParamName() const { return paramName; }

private:
    std::string paramName;
};

// Fails with ArgumentError ("index" or "count") unless `index` and `count`
// pick a range inside a sequence of `size` elements; the buffer overloads of
// the readers and writers take their ranges this way.
inline void CheckRange(std::size_t size, int index, int count) {
    if (index < 0) {
        throw ArgumentError("index", "Index must not be negative: " + std::to_string(index));
    }
    if (count < 0) {
        throw ArgumentError("count", "Count must not be negative: " + std::to_string(count));
    }
    if (static_cast<std::size_t>(index) + static_cast<std::size_t>(count) > size) {
        throw ArgumentError("count", "Index " + std::to_string(index) + " and count " +
                                         std::to_string(count) + " exceed the length " +
                                         std::to_string(size));
    }
}

// The operation does not exist for this writer or reader.
class NotSupportedError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

// The stream was closed by the writer or reader that owned it.
class ObjectDisposedError : public ProtocolError {
public:
    using ProtocolError::ProtocolError;
};

} // namespace NorvanePacketLibrary::IO
