#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Button.h"

#include <memory>

namespace Common {

// Gives the Button on the same object a click sound, played through Audio.
// Main loop only.
class ButtonAudio : public Engine::Component {
public:
    float volumeScale{1.0F};                            // 0 … 1, set in the scene
    std::shared_ptr<const Engine::AudioClip> audioClip; // set in the scene

    // Plays audioClip once through Audio's Instance; without a clip, nothing.
    void OnButtonClick();

protected:
    void Awake() override;

private:
    Engine::ObjectRef<Engine::UI::Button> button;
};

} // namespace Common
