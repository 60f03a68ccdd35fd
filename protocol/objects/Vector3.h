#pragma once

#include "protocol/io/IStreamSerializable.h"

namespace NorvanePacketLibrary::Packets::Objects {

// A 3-D value on the wire, 12 bytes: X, Y, Z.
class Vector3 : public IO::IStreamSerializable {
public:
    Vector3() = default;
    Vector3(float x, float y, float z);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    float X{0.0F};
    float Y{0.0F};
    float Z{0.0F};
};

} // namespace NorvanePacketLibrary::Packets::Objects
