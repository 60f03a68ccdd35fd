/*
 * Starts and stops sounds by writing to the AudioLog and then telling the installed backend, if
 * there is one. Whether the main clip still plays is worked out from the scene's clock and the
 * clip's length, not asked of the backend, so headless runs get the same answer.
 */
#include "engine/audio/AudioSource.h"

#include "engine/Debug.h"
#include "engine/Scene.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioLog.h"

#include <string>
#include <utility>

namespace Engine {

bool AudioSource::CanPlay(const char* what) const {
    if (isActiveAndEnabled() && !IsDestroyPending()) {
        return true;
    }
    Debug::LogWarning(std::string("Cannot ") + what + " on a disabled or hidden audio source",
                      this);
    return false;
}

void AudioSource::Play() {
    if (clip == nullptr || !CanPlay("play")) {
        return;
    }
    // Play keeps its own clip and looping flag, so changing the public fields later does not
    // affect what already plays.
    mainClip = clip;
    isMainLooping = isLooping;
    startTime = scene().clock().time();
    AudioLog::Record(AudioLogEntry{name(), mainClip->name(), AudioPlayKind::Main, 1.0f, startTime});
    if (IAudioBackend* backend = AudioBackend::Current()) {
        backend->PlayMain(*this, mainClip, volume, isMainLooping);
    }
}

void AudioSource::Stop() {
    if (mainClip == nullptr) {
        return;
    }
    mainClip = nullptr;
    if (IAudioBackend* backend = AudioBackend::Current()) {
        backend->StopMain(*this);
    }
}

bool AudioSource::isPlaying() const {
    // A clip of 2 seconds started at 10 plays while the clock is below 12; a clip of length 0
    // plays only when looping.
    return mainClip != nullptr && (isMainLooping || Elapsed() < mainClip->length());
}

std::shared_ptr<const AudioClip> AudioSource::playingClip() const {
    return isPlaying() ? mainClip : nullptr;
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    if (oneShot == nullptr || !CanPlay("play a one-shot")) {
        return;
    }
    // The log gets the bare scale, the backend the product with `volume`.
    AudioLog::Record(AudioLogEntry{name(), oneShot->name(), AudioPlayKind::OneShot, volumeScale,
                                   scene().clock().time()});
    if (IAudioBackend* backend = AudioBackend::Current()) {
        backend->PlayOneShot(*this, std::move(oneShot), volume * volumeScale);
    }
}

void AudioSource::OnDisable() {
    mainClip = nullptr;
    if (IAudioBackend* backend = AudioBackend::Current()) {
        backend->StopAll(*this);
    }
}

float AudioSource::Elapsed() const {
    return scene().clock().time() - startTime;
}

} // namespace Engine
