#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Engine {

// A sine tone that the desktop backend synthesises for a clip without samples.
struct AudioTone {
    float FrequencyHz{440.0f}; // > 0
    float Amplitude{0.5f};     // 0 … 1 of full scale
};

// A named sound of a known length. Clips are shared, immutable assets: a
// scene builder creates them and every source that plays one holds it.
class AudioClip {
public:
    // A negative or non-finite length counts as 0.
    static std::shared_ptr<const AudioClip> Create(std::string name, float lengthSeconds,
                                                   std::optional<AudioTone> tone = std::nullopt);

    const std::string& name() const { return clipName; }
    float length() const { return lengthSeconds; } // seconds
    const std::optional<AudioTone>& tone() const { return toneValue; }

private:
    AudioClip(std::string name, float lengthSeconds, std::optional<AudioTone> tone);

    std::string clipName;
    float lengthSeconds{0.0f};
    std::optional<AudioTone> toneValue;
};

} // namespace Engine
