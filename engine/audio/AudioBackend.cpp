/*
 * Keeps one backend for the whole process in a function-local static; Set replaces it and Current
 * lends it without ownership.
 */
#include "engine/audio/AudioBackend.h"

#include <utility>

namespace Engine {

namespace {

std::shared_ptr<IAudioBackend>& Installed() {
    static std::shared_ptr<IAudioBackend> backend;
    return backend;
}

} // namespace

void AudioBackend::Set(std::shared_ptr<IAudioBackend> backend) {
    Installed() = std::move(backend);
}

IAudioBackend* AudioBackend::Current() {
    return Installed().get();
}

} // namespace Engine
