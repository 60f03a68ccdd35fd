#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/audio/AudioClip.h"
#include "engine/effects/ParticleSystem.h"

#include <memory>
#include <vector>

namespace Engine {
class Transform;
}

// A target of the run that the player removes by holding the phone within
// targetReachedThreshold of its reference point for removalDuration. One
// target object is moved, shown and hidden for every target of every run.
// Main loop only.
class ARTarget : public Engine::Component {
public:
    Engine::ObjectRef<Engine::ParticleSystem> removingEffect; // plays during a removal
    // Plays where the target was removed; a child of the reference point while
    // the target is shown, moved to the world root when it is hidden or moved,
    // so that an effect still playing stays where it started.
    Engine::ObjectRef<Engine::ParticleSystem> killedEffect;
    std::vector<std::shared_ptr<const Engine::AudioClip>> killedSFX; // one plays on removal
    float removalDuration{0.0f};                                     // seconds; set by the template
    float targetReachedThreshold{0.35f}; // metres, 3-D distance, inclusive
    // Metres added to the reach on the desktop platform: a keyboard player
    // steers the phone in steps and cannot lean in as a hand does.
    float editorBonusThreshold{0.5f};

    float RemovalDuration() const { return removalDuration; }
    // The reach distance on the current platform, metres.
    float Reach() const;
    // Within Reach() of the reference point, height included, inclusive.
    bool PlayerCanRemove(Engine::Vector3 playerPosition) const;
    // Shows or hides the target with its children; the removal effect is
    // moved out first when hiding, so it plays on.
    void Activate(bool active);
    // Puts the reference point at the world position.
    virtual void Spawn(Engine::Vector3 position);
    void StartRemoving();
    void StopRemoving();
    // The removal effect where the reference point is, and one removal sound.
    void ShowRemovedFeedback();

    // The reference point of the target, a world position: this object here.
    virtual Engine::Transform& target() const;

protected:
    void MoveKilledEffectOut();
    void MoveKilledEffectUnderTarget();
};
