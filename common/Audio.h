#pragma once

#include "common/SingletonComponent.h"
#include "engine/ObjectRef.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Common {

// The game's one audio player: background music as the main clip of the
// AudioSource on the same object, and sound effects as one-shots over it.
// Must be placed in the scene with its source and clips; one made by
// Instance() has neither and logs an error instead of playing. Main loop only.
class Audio : public SingletonComponent<Audio> {
public:
    using Clip = std::shared_ptr<const Engine::AudioClip>;

    enum class Music : std::int32_t {
        Menu = 0,
        Scanning = 1,
        Gameplay = 2,
        Finish = 3,
    };

    // Set in the scene.
    Clip menuMusic;     // lobby and waiting phases
    Clip scanningMusic; // while the play area is scanned
    Clip gameplayMusic; // during a run
    Clip finishMusic;   // results of a group that reached its goal

    // Plays `audio` once over the music; volumeScale 0 … 1 of the source's
    // volume. A null clip plays nothing.
    void Play(Clip audio, float volumeScale);
    // One clip of `audio`, chosen uniformly at random, as Play does. Throws
    // std::invalid_argument for an empty span.
    void PlayRandom(std::span<const Clip> audio, float volumeScale);
    // Makes the key's clip the main clip and starts it from the beginning; a
    // key whose clip is not set stops the music. A key outside Music logs
    // "Unknown music: <number>" and restarts the clip the source already has.
    void PlayMusic(Music musicKey);

protected:
    void Awake() override;

private:
    Engine::AudioSource* Source() const;

    Engine::ObjectRef<Engine::AudioSource> audioSource; // on the same object
};

} // namespace Common
