/*
 * Builds a vector's log text by formatting each component in the invariant culture, so the decimal
 * sign does not follow the language settings of the machine.
 */
#include "ar/VectorText.h"

#include "engine/Culture.h"

namespace {

std::string Component(float value) {
    return Engine::Culture::Invariant().FormatFixed(value, 1);
}

} // namespace

std::string ToVectorText(const Engine::Vector2& value) {
    return "(" + Component(value.x) + ", " + Component(value.y) + ")";
}

std::string ToVectorText(const Engine::Vector3& value) {
    return "(" + Component(value.x) + ", " + Component(value.y) + ", " + Component(value.z) + ")";
}
