#pragma once

// Sound output through SDL for the engine's audio sources:
//  - one main voice per source and any number of one-shot voices over it
//  - clips are synthesised: a clip's tone, or a soft tone picked from its
//    name when it has none, with short fades so starts and stops do not click
//  - a mute switch
// The mixer runs on SDL's audio thread; the voice list is guarded by SDL's
// device lock. A source is only used as a key, never dereferenced.

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"

#include <SDL_audio.h>

#include <memory>
#include <vector>

namespace Engine::Desktop {

class SdlAudio final : public IAudioBackend {
public:
    // None when SDL has no audio device (logged, the game runs silent).
    static std::shared_ptr<SdlAudio> Open();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void PlayMain(const AudioSource& source, std::shared_ptr<const AudioClip> clip, float volume,
                  bool isLooping) override;
    void PlayOneShot(const AudioSource& source, std::shared_ptr<const AudioClip> clip,
                     float volume) override;
    void StopMain(const AudioSource& source) override;
    void StopAll(const AudioSource& source) override;

    void SetMuted(bool isMuted);
    bool isMuted() const { return isMutedValue; }

private:
    struct Voice {
        const void* Source{nullptr};
        bool IsMain{false};
        bool IsLooping{false};
        float FrequencyHz{440.0f};
        float Amplitude{0.0f}; // tone amplitude × volume
        long LengthFrames{0};
        long Position{0};
        double Phase{0.0};    // of the tone's cycle, 0 … 1
        long FadeOutLeft{-1}; // frames of a fade-out in progress; -1: none
    };

    SdlAudio(SDL_AudioDeviceID device, int sampleRate);
    static void Callback(void* self, Uint8* stream, int length);
    void Mix(float* out, int frames);
    Voice MakeVoice(const AudioSource& source, const AudioClip& clip, float volume, bool isMain,
                    bool isLooping) const;
    void FadeOut(const AudioSource& source, bool isMainOnly);

    SDL_AudioDeviceID device;
    int sampleRate;
    std::vector<Voice> voices; // under the device lock
    bool isMutedValue{false};  // under the device lock
};

} // namespace Engine::Desktop
