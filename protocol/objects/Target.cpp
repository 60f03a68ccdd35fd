/*
 * Streams a target as its position alone.
 */
#include "protocol/objects/Target.h"

#include "protocol/io/IStreamReader.h"
#include "protocol/io/IStreamWriter.h"

namespace NorvanePacketLibrary::Packets::Objects {

Target::Target(float x, float y, float z)
    : Position{std::make_shared<Vector3>(x, y, z)} {}

void Target::Serialize(IO::IStreamWriter& writer) const {
    writer.Write(Position);
}

// Points Position at the object the reader returns; the Vector3 held before is not written to.
void Target::Deserialize(IO::IStreamReader& reader) {
    Position = reader.ReadSerializable<Vector3>();
}

} // namespace NorvanePacketLibrary::Packets::Objects
