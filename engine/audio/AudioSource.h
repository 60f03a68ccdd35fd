#pragma once

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"

#include <memory>

namespace Engine {

// A source of sound on an object: one main clip (the music, say), started
// from the beginning by Play, and any number of one-shots overlaid on it
// without replacing it. Every play is recorded in the AudioLog and handed to
// the AudioBackend, if one is installed. Disabling or hiding the source
// silences it. Main loop only.
class AudioSource final : public Component {
public:
    std::shared_ptr<const AudioClip> clip; // the main clip
    float volume{1.0f};                    // 0 … 1
    bool isLooping{false};

    // Starts `clip` from the beginning, replacing what the main clip played.
    // Without a clip nothing happens; on a hidden or disabled source a
    // warning is logged.
    void Play();
    // Stops the main clip; one-shots play out.
    void Stop();
    // Whether the main clip plays (one-shots do not count).
    bool isPlaying() const;
    // The main clip that plays now, or nullptr.
    std::shared_ptr<const AudioClip> playingClip() const;
    // Plays a clip once over the main clip. volumeScale multiplies `volume`.
    // Without a clip nothing happens; on a hidden or disabled source a
    // warning is logged.
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1.0f);

protected:
    void OnDisable() override;

private:
    bool CanPlay(const char* what) const;
    float Elapsed() const;

    std::shared_ptr<const AudioClip> mainClip; // the clip that Play started
    float startTime{0.0f};
    bool isMainLooping{false};
};

} // namespace Engine
