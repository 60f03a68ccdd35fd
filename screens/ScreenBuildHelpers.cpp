#include "screens/ScreenBuildHelpers.h"

#include "engine/ui/RectTransform.h"

#include <utility>

namespace ScreenBuildHelpers {

Engine::GameObject& CreateContainer(Engine::GameObject& parent, std::string name,
                                    Engine::Vector2 anchor, Engine::Vector2 offset,
                                    Engine::Vector2 size) {
    Engine::GameObject& object = parent.CreateChild(std::move(name));
    object.AddComponent<Engine::UI::RectTransform>().Place(anchor, offset, size);
    return object;
}

} // namespace ScreenBuildHelpers
