/*
 * Turns one named property of a game object into a JSON value. The name is checked against a fixed
 * list, the object's widgets are looked up once, and a chain of branches picks the widget that
 * answers. Where several widgets could answer, the order of the tests decides, and where none can,
 * a CommandError names the path and what it lacks.
 */
#include "engine/automation/PropertyReader.h"

#include "engine/automation/RequestFields.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <iterator>

namespace Engine::Automation {

using Json = nlohmann::ordered_json;

namespace {

// Keep in step with the branches of ReadProperty and the list in the error text below: a name
// added only here would fall through to the dropdown code at the end.
constexpr const char* PROPERTY_NAMES[] = {"text",  "interactable", "active", "enabled",
                                          "value", "options",      "index",  "rect"};

} // namespace

void RequireKnownProperty(const std::string& property) {
    if (std::find(std::begin(PROPERTY_NAMES), std::end(PROPERTY_NAMES), property) ==
        std::end(PROPERTY_NAMES)) {
        throw CommandError("unknown property " + Quoted(property) +
                           " (text, interactable, active, enabled, value, options, index, rect)");
    }
}

std::string ReadableText(const UI::InputField& field) {
    return field.ContentType == UI::InputContentType::Password ? field.DisplayText() : field.text();
}

Json ReadProperty(GameObject& object, const std::string& property, const std::string& path) {
    // Must come first: the last return takes any name that is not "options" to be "index".
    RequireKnownProperty(property);
    const auto* input = object.GetComponent<UI::InputField>();
    const auto* label = object.GetComponent<UI::Text>();
    const auto* dropdown = object.GetComponent<UI::Dropdown>();
    const auto* slider = object.GetComponent<UI::Slider>();
    const auto* selectable = object.GetComponent<UI::Selectable>();
    // Builds the error without throwing it, so each branch keeps a visible throw.
    const auto missing = [&](const char* what) {
        return CommandError(Quoted(path) + " has no " + what);
    };
    if (property == "active") {
        return object.activeInHierarchy();
    }
    if (property == "rect") {
        const auto* layout = object.GetComponent<UI::RectTransform>();
        if (layout == nullptr) {
            throw missing("RectTransform");
        }
        const Rect rect = layout->ScreenRect();
        return Json::array({rect.X, rect.Y, rect.Width, rect.Height});
    }
    // An input field wins over a label on the same object, and both win over a dropdown's caption.
    if (property == "text") {
        if (input != nullptr) {
            return ReadableText(*input);
        }
        if (label != nullptr) {
            return label->text();
        }
        if (dropdown != nullptr) {
            return dropdown->CaptionText();
        }
        throw missing("Text, InputField or Dropdown");
    }
    if (property == "interactable") {
        if (selectable == nullptr) {
            throw missing("Button, InputField, Dropdown or Slider");
        }
        return selectable->isInteractable();
    }
    if (property == "enabled") {
        if (label != nullptr) {
            return label->enabled();
        }
        if (selectable != nullptr) {
            return selectable->enabled();
        }
        if (const auto* panel = object.GetComponent<UI::Panel>()) {
            return panel->enabled();
        }
        throw missing("widget");
    }
    // The JSON type depends on the widget: a dropdown gives the same number as "index", while an
    // input field or label gives its text, as "text" does.
    if (property == "value") {
        if (slider != nullptr) {
            return slider->value();
        }
        if (dropdown != nullptr) {
            return dropdown->value();
        }
        if (input != nullptr) {
            return ReadableText(*input);
        }
        if (label != nullptr) {
            return label->text();
        }
        throw missing("Slider, Dropdown, InputField or Text");
    }
    if (dropdown == nullptr) {
        throw missing("Dropdown");
    }
    // Both arms are wrapped in Json because the conditional needs one common type.
    return property == "options" ? Json(dropdown->options()) : Json(dropdown->value());
}

} // namespace Engine::Automation
