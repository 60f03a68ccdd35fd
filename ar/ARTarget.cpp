/*
 * Decides whether the player is within reach of the target, moves and shows it, and plays its
 * removal effects and sound. Spawn and Activate also change the killed effect's parent, so the
 * order of their steps matters. An effect that is not there is skipped.
 */
#include "ar/ARTarget.h"

#include "ar/ARPlatform.h"
#include "common/Audio.h"
#include "engine/Transform.h"

#include <span>

// With the default thresholds this is 0.35 m on mobile and 0.35 + 0.5 = 0.85 m on desktop.
float ARTarget::Reach() const {
    return ARPlatform::IsDesktop() ? targetReachedThreshold + editorBonusThreshold
                                   : targetReachedThreshold;
}

bool ARTarget::PlayerCanRemove(Engine::Vector3 playerPosition) const {
    return glm::distance(target().position(), playerPosition) <= Reach();
}

void ARTarget::Activate(bool active) {
    if (active) {
        MoveKilledEffectUnderTarget();
    } else {
        MoveKilledEffectOut();
    }
    gameObject().SetActive(active);
}

void ARTarget::Spawn(Engine::Vector3 position) {
    // Detached before the move, or the effect would be carried along to the new position.
    MoveKilledEffectOut();
    target().SetPosition(position);
    MoveKilledEffectUnderTarget();
}

void ARTarget::StartRemoving() {
    if (Engine::ParticleSystem* effect = removingEffect.Get()) {
        effect->Play();
    }
}

void ARTarget::StopRemoving() {
    if (Engine::ParticleSystem* effect = removingEffect.Get()) {
        effect->Stop();
    }
}

void ARTarget::ShowRemovedFeedback() {
    if (Engine::ParticleSystem* effect = killedEffect.Get()) {
        // Spawn moves the target without this effect, so it may still be where an earlier target
        // was removed.
        effect->transform().SetPosition(target().position());
        effect->Play();
    }
    // A target template without sounds stays silent rather than failing.
    if (!killedSFX.empty()) {
        Common::Audio::Instance().PlayRandom(std::span<const Common::Audio::Clip>(killedSFX), 1.0f);
    }
}

Engine::Transform& ARTarget::target() const {
    return transform();
}

void ARTarget::MoveKilledEffectOut() {
    if (Engine::ParticleSystem* effect = killedEffect.Get()) {
        effect->gameObject().SetParent(nullptr, true);
    }
}

void ARTarget::MoveKilledEffectUnderTarget() {
    if (Engine::ParticleSystem* effect = killedEffect.Get()) {
        effect->gameObject().SetParent(&target().gameObject(), true);
    }
}
