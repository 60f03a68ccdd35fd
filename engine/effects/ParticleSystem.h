#pragma once

#include "engine/Component.h"

#include <cstdint>

namespace Engine {

// A particle effect: headless it is state only, the desktop backend draws it
// while it plays. A non-looping effect stops by itself `duration` seconds of
// game time after Play. Hiding or disabling it stops it. Main loop only.
class ParticleSystem final : public Component {
public:
    float duration{1.0f}; // seconds of game time, >= 0
    bool isLooping{false};

    // Starts the effect from the beginning, also when it is already playing.
    // On a hidden or disabled effect nothing happens.
    void Play();
    void Stop();
    bool isPlaying() const;
    // Seconds of game time since the last Play; 0 when stopped.
    float playbackTime() const;
    // How often Play has started the effect.
    std::int64_t playCount() const { return plays; }

protected:
    void Update() override;
    void OnDisable() override;

private:
    float Elapsed() const;

    float startTime{0.0f};
    std::int64_t plays{0};
    bool isStarted{false};
};

} // namespace Engine
