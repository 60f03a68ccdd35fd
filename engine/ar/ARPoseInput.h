#pragma once

#include "engine/Math.h"
#include "engine/Pose.h"

#include <optional>

namespace Engine {

// The scripted pose of the AR camera in desktop and headless runs (the
// automation's "pose" command, tests). Process-wide: a pose set before any AR
// session exists is taken by the simulated sessions created later. Main loop
// only.
class ARPoseInput {
public:
    // The camera at `position` (world, metres) looking along `forward` (world,
    // need not be unit length; zero keeps the world's orientation), with
    // world-up as its up. The simulated sessions of the current scene take
    // it at once and their tracked cameras move there; returns whether there
    // was such a session.
    static bool Set(const Vector3& position, const Vector3& forward);
    static std::optional<Pose> Get();
    // Forgets the pose; sessions keep the one they have.
    static void Clear();
};

} // namespace Engine
