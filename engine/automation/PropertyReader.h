#pragma once

// The widget properties that automation's get and wait read.

#include "engine/GameObject.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Engine::UI {
class InputField;
}

namespace Engine::Automation {

// A CommandError unless `property` is one that ReadProperty reads.
void RequireKnownProperty(const std::string& property);

// A password field reads as its mask: automation replies and logs must not
// carry the secret.
std::string ReadableText(const UI::InputField& field);

// text, interactable, active, enabled, value, options, index or rect of the
// object at `path`; a CommandError names what is unknown or missing. A
// password field reads as its mask: replies and logs never carry the secret.
nlohmann::ordered_json ReadProperty(GameObject& object, const std::string& property,
                                    const std::string& path);

} // namespace Engine::Automation
