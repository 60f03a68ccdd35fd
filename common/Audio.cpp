/*
 * Plays sound effects as one-shots and music as the main clip, both through the one AudioSource
 * that Awake looks up on the same object. Every playing method gets it from Source(), so a missing
 * source ends in a logged error and silence instead of a null access. PlayRandom only picks an
 * index and leaves the rest to Play.
 */
#include "common/Audio.h"

#include "engine/Debug.h"
#include "engine/Random.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Common {

void Audio::Awake() {
    SingletonComponent::Awake();
    audioSource = GetComponent<Engine::AudioSource>();
}

Engine::AudioSource* Audio::Source() const {
    Engine::AudioSource* source = audioSource.Get();
    if (source == nullptr) {
        Engine::Debug::LogError("Audio has no AudioSource on its object", this);
    }
    return source;
}

void Audio::Play(Clip audio, float volumeScale) {
    if (Engine::AudioSource* source = Source()) {
        source->PlayOneShot(std::move(audio), volumeScale);
    }
}

void Audio::PlayRandom(std::span<const Clip> audio, float volumeScale) {
    if (audio.empty()) {
        throw std::invalid_argument("audio must hold at least one clip");
    }
    // The result is used as an index as it stands, so the upper bound has to be exclusive: three
    // clips give Range(0, 3) and the indices 0 to 2.
    const int index = Engine::Random::Range(0, static_cast<int>(audio.size()));
    Play(audio[static_cast<std::size_t>(index)], volumeScale);
}

void Audio::PlayMusic(Music musicKey) {
    Engine::AudioSource* source = Source();
    if (source == nullptr) {
        return;
    }
    switch (musicKey) {
    case Music::Menu:
        source->clip = menuMusic;
        break;
    case Music::Scanning:
        source->clip = scanningMusic;
        break;
    case Music::Gameplay:
        source->clip = gameplayMusic;
        break;
    case Music::Finish:
        source->clip = finishMusic;
        break;
    default:
        // Every named key is handled above, so only the number is left.
        Engine::Debug::LogWarning(
            "Unknown music: " + std::to_string(static_cast<std::int32_t>(musicKey)), this);
        break;
    }
    // Unknown keys get here too, with the source's clip untouched; if that is null, they stop the
    // source as well.
    if (source->clip == nullptr) {
        // A key without a clip means silence, not the previous music.
        source->Stop();
        return;
    }
    source->Play();
}

} // namespace Common
