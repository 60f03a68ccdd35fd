#include "engine/effects/ParticleSystem.h"

#include "engine/Scene.h"

namespace Engine {

void ParticleSystem::Play() {
    if (!isActiveAndEnabled() || IsDestroyPending()) {
        return;
    }
    startTime = scene().clock().time();
    isStarted = true;
    ++plays;
}

void ParticleSystem::Stop() {
    isStarted = false;
}

bool ParticleSystem::isPlaying() const {
    // Decided on reading as well as in Update, so the answer is right in the
    // frame the duration ends, whatever the order of the updates.
    return isStarted && (isLooping || Elapsed() < duration);
}

float ParticleSystem::playbackTime() const {
    return isPlaying() ? Elapsed() : 0.0f;
}

float ParticleSystem::Elapsed() const {
    return scene().clock().time() - startTime;
}

void ParticleSystem::Update() {
    if (isStarted && !isPlaying()) {
        Stop();
    }
}

void ParticleSystem::OnDisable() {
    Stop();
}

} // namespace Engine
