#pragma once

#include "engine/Math.h"
#include "protocol/objects/Target.h"
#include "protocol/objects/Vector2.h"
#include "protocol/objects/Vector3.h"

#include <memory>
#include <vector>

namespace Common {

// Wire values into engine vectors. Components are copied unchanged: both sides
// use the same frame and metres, so no axis is swapped or scaled.
//
// An absent value (a null pointer, or a target without a position) throws
// std::invalid_argument naming the parameter.
class VectorHelper {
public:
    using WireVector2 = NorvanePacketLibrary::Packets::Objects::Vector2;
    using WireVector3 = NorvanePacketLibrary::Packets::Objects::Vector3;
    using WireTarget = NorvanePacketLibrary::Packets::Objects::Target;
    using WireVector3List = std::vector<std::shared_ptr<WireVector3>>;

    VectorHelper() = delete;

    // The target's Position.
    static Engine::Vector3 ToVector3(const WireTarget& target);
    static Engine::Vector3 ToVector3(const std::shared_ptr<WireTarget>& target);
    static Engine::Vector3 ToVector3(const WireVector3& vector3);
    static Engine::Vector3 ToVector3(const std::shared_ptr<WireVector3>& vector3);

    // Element by element, same order and length.
    static std::vector<Engine::Vector3> ToVector3Array(const WireVector3List& array);
    static std::vector<Engine::Vector3>
    ToVector3Array(const std::shared_ptr<WireVector3List>& array);

    static Engine::Vector2 ToVector2(const WireVector2& vector2);
    static Engine::Vector2 ToVector2(const std::shared_ptr<WireVector2>& vector2);
};

} // namespace Common
