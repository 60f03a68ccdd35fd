#pragma once

#include <memory>

namespace Engine {

class AudioClip;
class AudioSource;

// Where sound is heard: the desktop build plugs SDL audio in here; headless
// runs have none and only the AudioLog records what played. Called on the
// main loop; the source reference is valid for the call only (keep an
// ObjectRef to it for longer).
class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // Replaces what the source's main voice plays. volume: 0 … 1.
    virtual void PlayMain(const AudioSource& source, std::shared_ptr<const AudioClip> clip,
                          float volume, bool isLooping) = 0;
    // A voice of its own, mixed over the main one. volume: source volume × scale.
    virtual void PlayOneShot(const AudioSource& source, std::shared_ptr<const AudioClip> clip,
                             float volume) = 0;
    virtual void StopMain(const AudioSource& source) = 0;
    // The source is disabled or destroyed: silence all of its voices.
    virtual void StopAll(const AudioSource& source) = 0;
};

class AudioBackend {
public:
    // nullptr removes the backend.
    static void Set(std::shared_ptr<IAudioBackend> backend);
    static IAudioBackend* Current();
};

} // namespace Engine
