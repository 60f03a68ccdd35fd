#pragma once

#include "protocol/io/IStreamSerializable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NorvanePacketLibrary::Packets {

// The list fields of packets: shared elements in a shared vector, nullptr
// meaning absent (which cannot be written).
template <class T>
using List = std::vector<std::shared_ptr<T>>;
template <class T>
using ListPtr = std::shared_ptr<List<T>>;

// The base of every packet. The id travels in the frame header, never in the
// body that Serialize writes.
class BasePacket : public IO::IStreamSerializable {
public:
    explicit BasePacket(std::uint16_t id)
        : Id{id} {}

    void Serialize(IO::IStreamWriter& writer) const override = 0;
    void Deserialize(IO::IStreamReader& reader) override = 0;

    std::uint16_t Id;
};

} // namespace NorvanePacketLibrary::Packets
