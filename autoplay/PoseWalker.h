#pragma once

#include "engine/Math.h"

class PlayerController;

namespace Autoplay {

// The bot's body: a phone carried by a person who walks at WALK_SPEED, turns
// towards where they go and raises or lowers the phone, all on the game
// clock. Position is the phone's (world, metres, y up). Each step hands the
// pose to the rig's pose source: the tracked AR camera through ARPoseInput,
// or the desktop player's transform when the rig plays without AR. Main loop
// only.
class PoseWalker {
public:
    static constexpr float WALK_SPEED = 1.2f;       // metres per second, level
    static constexpr float PHONE_SPEED = 0.6f;      // metres per second, up or down
    static constexpr float TURN_SPEED = 3.1416f;    // radians per second
    static constexpr float MIN_PHONE_HEIGHT = 0.3f; // metres above the floor
    static constexpr float MAX_PHONE_HEIGHT = 2.0f; // metres above the floor
    static constexpr float MAX_PITCH_DOWN = 1.2f;   // radians below the horizon
    static constexpr float MAX_PITCH_UP = 0.6f;     // radians above it

    // Takes the pose where the player stands now; forward need not be unit.
    void Reset(Engine::Vector3 position, Engine::Vector3 forward);
    bool HasPose() const { return hasPose; }

    // One step of `seconds` towards the goal (the phone's place, world): turns
    // first, walks once it roughly faces it, the phone looking at the goal.
    // Returns the distance left, height included.
    float StepTowards(Engine::Vector3 goal, float seconds);
    // Stands still and turns the phone towards a world point.
    void LookAt(Engine::Vector3 point, float seconds);

    Engine::Vector3 Position() const { return position; }
    Engine::Vector3 Forward() const;

    // Puts the pose on the rig's pose source.
    void Apply(PlayerController& controller) const;

private:
    void TurnTowards(Engine::Vector3 point, float seconds);

    Engine::Vector3 position{0.0f, 1.4f, 0.0f};
    float heading{0.0f}; // radians about +y, 0 along +z, positive towards +x
    float pitch{0.0f};   // radians, positive up
    bool hasPose{false};
};

} // namespace Autoplay
