/*
 * Builds clips that cannot change afterwards, with the length cleaned up once, in the constructor.
 */
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <utility>

namespace Engine {

AudioClip::AudioClip(std::string name, float lengthSeconds, std::optional<AudioTone> tone)
    : clipName(std::move(name))
    , lengthSeconds(std::isfinite(lengthSeconds) && lengthSeconds > 0.0f ? lengthSeconds : 0.0f)
    , toneValue(tone) {}

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, float lengthSeconds,
                                                   std::optional<AudioTone> tone) {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<const AudioClip>(new AudioClip(std::move(name), lengthSeconds, tone));
}

} // namespace Engine
