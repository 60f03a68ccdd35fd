#include "screens/ScreenBuildHelpers.h"

#include "common/ButtonAudio.h"
#include "engine/ui/RectTransform.h"

#include <utility>

namespace ScreenBuildHelpers {

std::shared_ptr<const Engine::AudioClip> ButtonClickSound() {
    static const std::shared_ptr<const Engine::AudioClip> CLICK =
        Engine::AudioClip::Create(BUTTON_CLICK_SOUND, 0.05F, Engine::AudioTone{1318.5F, 0.3F});
    return CLICK;
}

void AddClickSound(Engine::GameObject& object) {
    auto& sound = object.AddComponent<Common::ButtonAudio>();
    sound.audioClip = ButtonClickSound();
    sound.volumeScale = BUTTON_CLICK_VOLUME;
}

Engine::GameObject& CreateContainer(Engine::GameObject& parent, std::string name,
                                    Engine::Vector2 anchor, Engine::Vector2 offset,
                                    Engine::Vector2 size) {
    Engine::GameObject& object = parent.CreateChild(std::move(name));
    object.AddComponent<Engine::UI::RectTransform>().Place(anchor, offset, size);
    return object;
}

} // namespace ScreenBuildHelpers
