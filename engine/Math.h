#pragma once

// The engine's vector types. The world is y-up and left-handed: +x is to the
// right when facing +z. Lengths are metres, angles radians. Use the *LH forms
// of glm explicitly (glm::quatLookAtLH maps +z onto the given direction).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Quaternion = glm::quat; // constructed as (w, x, y, z)

inline constexpr Vector3 VECTOR3_UP{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 VECTOR3_FORWARD{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 VECTOR3_RIGHT{1.0f, 0.0f, 0.0f};

} // namespace Engine
