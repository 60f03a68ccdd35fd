#pragma once

#include "protocol/io/IStreamSerializable.h"
#include "protocol/objects/Vector3.h"

#include <memory>

namespace NorvanePacketLibrary::Packets::Objects {

// One target position of a run, in the play area's frame (metres).
class Target : public IO::IStreamSerializable {
public:
    // Position stays absent until Deserialize creates it; writing it so fails.
    Target() = default;
    Target(float x, float y, float z);

    void Serialize(IO::IStreamWriter& writer) const override;
    void Deserialize(IO::IStreamReader& reader) override;

    std::shared_ptr<Vector3> Position;
};

} // namespace NorvanePacketLibrary::Packets::Objects
