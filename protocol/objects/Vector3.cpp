/*
 * Writes three floats to a stream in one call and reads them back one at a time.
 */
#include "protocol/objects/Vector3.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"

#include <array>

namespace NorvanePacketLibrary::Packets::Objects {

Vector3::Vector3(float x, float y, float z)
    : X{x}
    , Y{y}
    , Z{z} {}

void Vector3::Serialize(IO::IStreamWriter& writer) const {
    const std::array<float, 3> xyz{X, Y, Z};
    writer.Write(std::span<const float>{xyz});
}

void Vector3::Deserialize(IO::IStreamReader& reader) {
    // Each read takes the next value, so this order must match the array in Serialize.
    X = reader.ReadSingle();
    Y = reader.ReadSingle();
    Z = reader.ReadSingle();
}

} // namespace NorvanePacketLibrary::Packets::Objects
