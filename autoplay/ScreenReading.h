#pragma once

// What the bot reads off the screens, as a player reads them.

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ObjectRef.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "screens/GameScreen.h"

#include <cmath>
#include <optional>
#include <string>

namespace Autoplay::ScreenReading {

inline bool IsShown(const Engine::GameObject* object) {
    return object != nullptr && object->activeInHierarchy();
}

inline std::string TextOf(const Engine::ObjectRef<Engine::UI::Text>& label) {
    const Engine::UI::Text* text = label.Get();
    return text != nullptr ? text->DisplayText() : std::string();
}

inline Engine::UI::Button* ButtonOf(const GameScreen& screen, const char* name) {
    Engine::GameObject* object = screen.gameObject().FindChild(name);
    return object != nullptr ? object->GetComponent<Engine::UI::Button>() : nullptr;
}

// The number in front of the "/" of a count such as "3/4"; none without one.
inline std::optional<int> CountBeforeSlash(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos || slash == 0) {
        return std::nullopt;
    }
    int count = 0;
    for (std::size_t i = 0; i < slash; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        count = count * 10 + (text[i] - '0');
    }
    return count;
}

inline float LevelDistance(Engine::Vector3 a, Engine::Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace Autoplay::ScreenReading
