#pragma once

namespace NorvanePacketLibrary::IO {

class IStreamWriter;
class IStreamReader;

// An object that writes its fields through a writer and reads them back in the
// same order. The encoding carries no tags: both sides agree on the order.
class IStreamSerializable {
public:
    virtual ~IStreamSerializable() = default;

    virtual void Serialize(IStreamWriter& writer) const = 0;
    // Reads into an object made by its parameterless constructor.
    virtual void Deserialize(IStreamReader& reader) = 0;
};

} // namespace NorvanePacketLibrary::IO
