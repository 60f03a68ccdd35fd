/*
 * Synthesises sine tones for audio sources and mixes them in SDL's audio callback. The play calls
 * turn a clip into a Voice outside the lock and add it under the lock; SDL then calls Callback,
 * and Mix renders each voice, advances it and removes it once finished. Stopping does not remove a
 * voice but starts a short fade that Mix completes. SDL holds the device lock during the callback,
 * so Mix takes none itself.
 */
#include "engine/desktop/SdlAudio.h"

#include "engine/Debug.h"

#include <SDL.h>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace Engine::Desktop {

namespace {

constexpr int SAMPLE_RATE = 48000;
constexpr float FADE_SECONDS = 0.01f;
constexpr float GENERATED_AMPLITUDE = 0.15f; // for clips without a tone of their own

// A pitch between 220 and 880 Hz, the same for the same name every run.
float PitchFromName(const std::string& name) {
    const std::size_t hash = std::hash<std::string>{}(name);
    // 0 to 23 semitones above 220 Hz: 12 gives 440 Hz, 23 about 831 Hz.
    const float semitones = static_cast<float>(hash % 24);
    return 220.0f * std::pow(2.0f, semitones / 12.0f);
}

class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device)
        : device(device) {
        SDL_LockAudioDevice(device);
    }
    ~DeviceLock() { SDL_UnlockAudioDevice(device); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device;
};

} // namespace

std::shared_ptr<SdlAudio> SdlAudio::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::LogWarning(std::string("No audio, the game runs silent: ") + SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = SAMPLE_RATE;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = &SdlAudio::Callback;
    // Created before the device, as the callback needs its address. With device still 0, the
    // destructor closes nothing if opening fails.
    auto audio = std::shared_ptr<SdlAudio>(new SdlAudio(0, SAMPLE_RATE));
    wanted.userdata = audio.get();
    SDL_AudioSpec obtained{};
    // With no allowed changes SDL converts when the hardware differs, so Mix can count on mono
    // floats at SAMPLE_RATE.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        Debug::LogWarning(std::string("No audio device, the game runs silent: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    audio->device = device;
    // Devices open paused, so no callback runs before device is set.
    SDL_PauseAudioDevice(device, 0);
    return audio;
}

SdlAudio::SdlAudio(SDL_AudioDeviceID device, int sampleRate)
    : device(device)
    , sampleRate(sampleRate) {}

SdlAudio::~SdlAudio() {
    if (device != 0) {
        // The callback has stopped once this returns, so Mix cannot run on destroyed members.
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

SdlAudio::Voice SdlAudio::MakeVoice(const AudioSource& source, const AudioClip& clip, float volume,
                                    bool isMain, bool isLooping) const {
    Voice voice;
    voice.Source = &source;
    voice.IsMain = isMain;
    voice.IsLooping = isLooping;
    const auto& tone = clip.tone();
    voice.FrequencyHz = tone ? tone->FrequencyHz : PitchFromName(clip.name());
    voice.Amplitude =
        (tone ? tone->Amplitude : GENERATED_AMPLITUDE) * std::clamp(volume, 0.0f, 1.0f);
    // Half a second at 48000 Hz gives 24000 frames. Mix ignores the length of a looping voice.
    voice.LengthFrames = static_cast<long>(clip.length() * static_cast<float>(sampleRate));
    return voice;
}

void SdlAudio::PlayMain(const AudioSource& source, std::shared_ptr<const AudioClip> clip,
                        float volume, bool isLooping) {
    if (clip == nullptr) {
        return;
    }
    const Voice voice = MakeVoice(source, *clip, volume, true, isLooping);
    DeviceLock lock(device);
    // The old main voice goes under the same lock as the new one comes in, so Mix never plays
    // both. One that FadeOut released has no source any more and plays its fade to the end.
    std::erase_if(voices, [&](const Voice& v) { return v.Source == &source && v.IsMain; });
    voices.push_back(voice);
}

void SdlAudio::PlayOneShot(const AudioSource& source, std::shared_ptr<const AudioClip> clip,
                           float volume) {
    if (clip == nullptr) {
        return;
    }
    const Voice voice = MakeVoice(source, *clip, volume, false, false);
    DeviceLock lock(device);
    voices.push_back(voice);
}

void SdlAudio::StopMain(const AudioSource& source) {
    FadeOut(source, true);
}

void SdlAudio::StopAll(const AudioSource& source) {
    FadeOut(source, false);
}

void SdlAudio::FadeOut(const AudioSource& source, bool isMainOnly) {
    const long fade = static_cast<long>(FADE_SECONDS * static_cast<float>(sampleRate));
    DeviceLock lock(device);
    for (Voice& voice : voices) {
        if (voice.Source == &source && (voice.IsMain || !isMainOnly) && voice.FadeOutLeft < 0) {
            voice.FadeOutLeft = fade;
            voice.Source = nullptr; // fading out, no longer the source's
        }
    }
}

void SdlAudio::SetMuted(bool isMuted) {
    DeviceLock lock(device);
    isMutedValue = isMuted;
}

void SdlAudio::Callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudio*>(self)->Mix(reinterpret_cast<float*>(stream),
                                      length / static_cast<int>(sizeof(float)));
}

void SdlAudio::Mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    const long fade = static_cast<long>(FADE_SECONDS * static_cast<float>(sampleRate));
    for (Voice& voice : voices) {
        for (int i = 0; i < frames; ++i) {
            if (!voice.IsLooping && voice.Position >= voice.LengthFrames) {
                break;
            }
            if (voice.FadeOutLeft == 0) {
                break;
            }
            float gain = voice.Amplitude;
            // Rises over the first 480 frames at 48000 Hz: frame 120 has a quarter of the gain.
            // The end fade and a stop's fade-out multiply with it, so they can overlap in a short
            // clip.
            gain *= std::min(1.0f, static_cast<float>(voice.Position) / static_cast<float>(fade));
            if (!voice.IsLooping) {
                const long left = voice.LengthFrames - voice.Position;
                gain *= std::min(1.0f, static_cast<float>(left) / static_cast<float>(fade));
            }
            if (voice.FadeOutLeft > 0) {
                gain *= static_cast<float>(voice.FadeOutLeft) / static_cast<float>(fade);
                --voice.FadeOutLeft;
            }
            // Muting only silences the output. Position and fades go on, so after unmuting a sound
            // is where it would have been anyway.
            if (!isMutedValue) {
                out[i] += gain * static_cast<float>(std::sin(glm::two_pi<double>() * voice.Phase));
            }
            voice.Phase += static_cast<double>(voice.FrequencyHz) / sampleRate;
            // Kept between 0 and 1, so the phase does not lose precision as a loop runs on.
            voice.Phase -= std::floor(voice.Phase);
            ++voice.Position;
        }
    }
    std::erase_if(voices, [](const Voice& v) {
        return v.FadeOutLeft == 0 || (!v.IsLooping && v.Position >= v.LengthFrames);
    });
    // Several voices can add up to more than 1, so the sum is limited once all are mixed.
    for (int i = 0; i < frames; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

} // namespace Engine::Desktop
