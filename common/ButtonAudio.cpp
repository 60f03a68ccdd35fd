/*
 * Hooks a click handler onto the object's Button in Awake and takes it off again in OnDestroy,
 * with clickToken linking the two. Each click sends audioClip to the shared Audio.
 */
#include "common/ButtonAudio.h"

#include "common/Audio.h"
#include "engine/Debug.h"

namespace Common {

void ButtonAudio::Awake() {
    button = GetComponent<Engine::UI::Button>();
    if (Engine::UI::Button* found = button.Get()) {
        clickToken = found->onClick.Add([this] { OnButtonClick(); });
    } else {
        Engine::Debug::LogError("ButtonAudio has no Button on its object", this);
    }
    // Only a warning: the handler stays registered, and since each click checks audioClip again, a
    // clip set later still plays.
    if (audioClip == nullptr) {
        Engine::Debug::LogWarning("Audio clip missing for " + gameObject().name(), &gameObject());
    }
}

void ButtonAudio::OnDestroy() {
    // The button may outlive this component; its list must not call a freed one.
    if (Engine::UI::Button* listened = button.Get(); listened != nullptr && clickToken != 0) {
        listened->onClick.Remove(clickToken);
    }
    clickToken = 0;
}

void ButtonAudio::OnButtonClick() {
    if (audioClip == nullptr) {
        return;
    }
    Audio::Instance().Play(audioClip, volumeScale);
}

} // namespace Common
