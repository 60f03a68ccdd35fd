#pragma once

#include "engine/Math.h"

#include <functional>
#include <optional>
#include <string>

namespace Engine::Automation {

// What the game tells the automation about itself. The engine knows nothing
// of screens, states or players, so the game registers these at start-up;
// an empty function unregisters. Main loop only; a hook must not outlive
// what it reads (unregister it when that goes).

// The class name of the active screen, or none.
using NameProvider = std::function<std::optional<std::string>()>;
// Moves the tracked AR camera (or the desktop player) to a world position
// (metres), facing forward (not zero).
using PoseTarget = std::function<void(const Vector3& position, const Vector3& forward)>;

// "screen" and screen waits read this; unregistered, they read null.
void SetScreenProvider(NameProvider provider);
// "state" and state waits read this; unregistered, they read null.
void SetStateProvider(NameProvider provider);
// "pose" goes here; unregistered, it fails with "no pose target".
void SetPoseTarget(PoseTarget target);

const NameProvider& ScreenProvider();
const NameProvider& StateProvider();
const PoseTarget& CurrentPoseTarget();

} // namespace Engine::Automation
