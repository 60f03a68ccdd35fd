/*
 * Copies wire vectors, and the positions of wire targets, into engine vectors. The overloads
 * taking a shared_ptr only check for null and then forward to the overload taking a reference, so
 * the copying itself is written once per type. A target's position and the elements of an array
 * both end in the WireVector3 overload.
 */
#include "common/VectorHelper.h"

#include <stdexcept>
#include <string>

namespace Common {

Engine::Vector3 VectorHelper::ToVector3(const WireTarget& target) {
    if (!target.Position) {
        throw std::invalid_argument("target has no Position");
    }
    // Dereferencing selects the WireVector3 overload, which does no check of its own; hence the
    // test above.
    return ToVector3(*target.Position);
}

Engine::Vector3 VectorHelper::ToVector3(const std::shared_ptr<WireTarget>& target) {
    if (!target) {
        throw std::invalid_argument("target is absent");
    }
    return ToVector3(*target);
}

Engine::Vector3 VectorHelper::ToVector3(const WireVector3& vector3) {
    return {vector3.X, vector3.Y, vector3.Z};
}

Engine::Vector3 VectorHelper::ToVector3(const std::shared_ptr<WireVector3>& vector3) {
    if (!vector3) {
        throw std::invalid_argument("vector3 is absent");
    }
    return ToVector3(*vector3);
}

std::vector<Engine::Vector3> VectorHelper::ToVector3Array(const WireVector3List& array) {
    std::vector<Engine::Vector3> result;
    result.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (!array[i]) {
            // One missing element fails the whole call and discards what was converted so far. The
            // message gives its index, such as "array[2] is absent".
            throw std::invalid_argument("array[" + std::to_string(i) + "] is absent");
        }
        result.push_back(ToVector3(*array[i]));
    }
    return result;
}

std::vector<Engine::Vector3>
VectorHelper::ToVector3Array(const std::shared_ptr<WireVector3List>& array) {
    if (!array) {
        throw std::invalid_argument("array is absent");
    }
    return ToVector3Array(*array);
}

Engine::Vector2 VectorHelper::ToVector2(const WireVector2& vector2) {
    return {vector2.X, vector2.Y};
}

Engine::Vector2 VectorHelper::ToVector2(const std::shared_ptr<WireVector2>& vector2) {
    if (!vector2) {
        throw std::invalid_argument("vector2 is absent");
    }
    return ToVector2(*vector2);
}

} // namespace Common
