/*
 * Implements a pair of floats with its stream form, a display text and distances, where Distance
 * is the root of SqrDistance.
 */
#include "protocol/objects/Vector2.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"
#include "protocol/io/NumberText.h"

#include <array>
#include <cmath>

namespace NorvanePacketLibrary::Packets::Objects {

Vector2::Vector2(float x, float y)
    : X{x}
    , Y{y} {}

std::string Vector2::ToString() const {
    // Asked once so that both numbers share one separator; the semicolon keeps them apart even
    // when it is a comma, as in "Vector2(1,5;2)".
    const std::string decimalPoint = IO::DisplayDecimalSeparator();
    return "Vector2(" + IO::FormatGeneral(X, decimalPoint) + ";" +
           IO::FormatGeneral(Y, decimalPoint) + ")";
}

void Vector2::Serialize(IO::IStreamWriter& writer) const {
    const std::array<float, 2> xy{X, Y};
    writer.Write(std::span<const float>{xy});
}

void Vector2::Deserialize(IO::IStreamReader& reader) {
    X = reader.ReadSingle();
    Y = reader.ReadSingle();
}

float Vector2::SqrDistance(const Vector2& a, const Vector2& b) {
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    // For (0, 0) and (3, 4) this is 9 + 16 = 25, and Distance gives 5.
    return dx * dx + dy * dy;
}

float Vector2::Distance(const Vector2& a, const Vector2& b) {
    return std::sqrt(SqrDistance(a, b));
}

} // namespace NorvanePacketLibrary::Packets::Objects
