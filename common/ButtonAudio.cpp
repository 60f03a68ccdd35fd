/*
 * Binds a click handler to the Button on the same object at Awake; clicks then play audioClip
 * through Audio.
 */
#include "common/ButtonAudio.h"

#include "common/Audio.h"
#include "engine/Debug.h"
#include "engine/ui/WidgetEvents.h"

namespace Common {

void ButtonAudio::Awake() {
    button = GetComponent<Engine::UI::Button>();
    if (Engine::UI::Button* found = button.Get()) {
        Engine::UI::Bind(found->onClick, *this, &ButtonAudio::OnButtonClick);
    } else {
        Engine::Debug::LogError("ButtonAudio has no Button on its object", this);
    }
    if (audioClip == nullptr) {
        Engine::Debug::LogWarning("Audio clip missing for " + gameObject().name(), &gameObject());
    }
}

void ButtonAudio::OnButtonClick() {
    // Checked before Instance(), which can create a new Audio object when none is registered, even
    // with nothing to play.
    if (audioClip == nullptr) {
        return;
    }
    Audio::Instance().Play(audioClip, volumeScale);
}

} // namespace Common
