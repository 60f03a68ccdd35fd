#pragma once

#include "protocol/io/IStreamSerializable.h"

#include <string>

namespace NorvanePacketLibrary::Packets::Objects {

// A 2-D value on the wire; as an area size X is the width and Y the length,
// in metres. 8 bytes: X then Y.
class Vector2 : public IO::IStreamSerializable {
public:
    Vector2() = default;
    Vector2(float x, float y);

    // "Vector2(X;Y)" in the general format with the program's decimal
    // separator (IO::DisplayDecimalSeparator); for logs and display only.
    virtual std::string ToString() const;
    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    // Both in single precision.
    static float SqrDistance(const Vector2& a, const Vector2& b);
    static float Distance(const Vector2& a, const Vector2& b);

    float X{0.0F};
    float Y{0.0F};
};

} // namespace NorvanePacketLibrary::Packets::Objects
