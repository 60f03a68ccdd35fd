#pragma once

// Reading an automation request's fields and finding what it names, each
// failure a CommandError whose text is the reply's "error".

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Scene.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Engine::UI {
class Selectable;
}

namespace Engine::Automation {

// A request that cannot be carried out; the text is the reply's "error".
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Quoted(const std::string& text);

const nlohmann::ordered_json& Field(const nlohmann::ordered_json& request, const char* name);
std::string StringField(const nlohmann::ordered_json& request, const char* name);
std::int64_t IntegerField(const nlohmann::ordered_json& request, const char* name,
                          std::int64_t fallback);
// A request runs its frames without reading the channel, so one that runs
// for days could not be stopped; a million frames is hours of game time.
inline constexpr std::int64_t MAX_FRAMES_PER_REQUEST = 1'000'000;
// A whole number of frames, 0 … MAX_FRAMES_PER_REQUEST.
std::int64_t FrameCountField(const nlohmann::ordered_json& request, const char* name,
                             std::int64_t fallback);
Vector3 VectorField(const nlohmann::ordered_json& request, const char* name);

GameObject& FindObject(Scene& scene, const std::string& path);

template <class Widget>
Widget& FindWidget(Scene& scene, const std::string& path, const char* widgetName) {
    auto* widget = FindObject(scene, path).GetComponent<Widget>();
    if (widget == nullptr) {
        throw CommandError(std::string("no ") + widgetName + " at " + Quoted(path));
    }
    return *widget;
}

// Why a player could not operate the widget now, in the reply's words.
void RequireOperable(const UI::Selectable& widget, const std::string& path, const char* widgetName);

} // namespace Engine::Automation
