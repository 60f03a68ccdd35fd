/*
 * Moves a simulated phone in small time steps and hands its pose to the game. Reset supplies the
 * starting pose, StepTowards and LookAt change it, and Apply publishes it; until then a step has
 * no effect outside this object. The direction is kept as heading and pitch, which TurnTowards
 * limits in speed and Forward turns into a unit vector.
 */
#include "autoplay/PoseWalker.h"

#include "ar/EditorPlayer.h"
#include "ar/PlayerController.h"
#include "engine/Transform.h"
#include "engine/ar/ARPoseInput.h"

#include <algorithm>
#include <cmath>

namespace Autoplay {

namespace {

constexpr float PI = 3.14159265f;

// The angle from `from` to `to`, within −π … π.
float AngleBetween(float from, float to) {
    // fmod leaves less than one full turn either way, so a single correction is enough. From 3.0
    // to −3.0 the difference is −6.0, which becomes about 0.28: the short way round.
    float difference = std::fmod(to - from, 2.0f * PI);
    if (difference > PI) {
        difference -= 2.0f * PI;
    } else if (difference < -PI) {
        difference += 2.0f * PI;
    }
    return difference;
}

float MoveTowards(float value, float target, float maxStep) {
    // Landing exactly on the target keeps the value from swinging around it.
    if (std::abs(target - value) <= maxStep) {
        return target;
    }
    return value + std::copysign(maxStep, target - value);
}

} // namespace

void PoseWalker::Reset(Engine::Vector3 startPosition, Engine::Vector3 forward) {
    position = startPosition;
    const float level = std::hypot(forward.x, forward.z);
    // A direction straight up or down has no heading, so 0 is taken.
    heading = level > 1e-4f ? std::atan2(forward.x, forward.z) : 0.0f;
    pitch = std::atan2(forward.y, std::max(level, 1e-4f));
    hasPose = true;
}

Engine::Vector3 PoseWalker::Forward() const {
    return Engine::Vector3{std::sin(heading) * std::cos(pitch), std::sin(pitch),
                           std::cos(heading) * std::cos(pitch)};
}

void PoseWalker::TurnTowards(Engine::Vector3 point, float seconds) {
    const Engine::Vector3 offset = point - position;
    const float level = std::hypot(offset.x, offset.z);
    const float maxTurn = TURN_SPEED * seconds;
    // Right above or below the point there is no way to face: keep the heading.
    if (level > 0.05f) {
        const float wanted = std::atan2(offset.x, offset.z);
        // The heading is not wrapped and may pass ±π; AngleBetween and the sines accept that.
        heading += std::clamp(AngleBetween(heading, wanted), -maxTurn, maxTurn);
    }
    const float wantedPitch =
        std::clamp(std::atan2(offset.y, std::max(level, 0.05f)), -MAX_PITCH_DOWN, MAX_PITCH_UP);
    pitch = MoveTowards(pitch, wantedPitch, maxTurn);
}

float PoseWalker::StepTowards(Engine::Vector3 goal, float seconds) {
    TurnTowards(goal, seconds);
    const Engine::Vector3 offset = goal - position;
    const float level = std::hypot(offset.x, offset.z);
    if (level > 0.0f) {
        // A person turns on the spot for a goal behind them and walks
        // slower while still turning.
        const float facing = std::cos(AngleBetween(heading, std::atan2(offset.x, offset.z)));
        // The cosine scales the speed: 60° off the goal gives 0.6 m/s, 90° or more gives none. The
        // minimum prevents overshooting.
        const float step = std::min(level, WALK_SPEED * seconds * std::max(facing, 0.0f));
        position.x += offset.x / level * step;
        position.z += offset.z / level * step;
    }
    const float height = std::clamp(goal.y, MIN_PHONE_HEIGHT, MAX_PHONE_HEIGHT);
    position.y = MoveTowards(position.y, height, PHONE_SPEED * seconds);
    // The distance is to the goal as given, not to the clamped height: for a goal on the floor it
    // stays at 0.3 or more, so an arrival test must allow for that.
    return glm::length(goal - position);
}

void PoseWalker::LookAt(Engine::Vector3 point, float seconds) {
    TurnTowards(point, seconds);
}

void PoseWalker::Apply(PlayerController& controller) const {
    const Engine::Vector3 forward = Forward();
    if (auto* desktop = dynamic_cast<EditorPlayer*>(controller.Player().Get())) {
        desktop->transform().SetPositionAndRotation(position,
                                                    Engine::Transform::LookRotation(forward));
        return;
    }
    Engine::ARPoseInput::Set(position, forward);
}

} // namespace Autoplay
