/*
 * Checks and converts the fields of a JSON request and looks up the objects it names. Each helper
 * either returns a usable value or throws a CommandError, so callers need no error paths of their
 * own. The typed readers build on the plain lookups, and the range check on the integer reader.
 */
#include "engine/automation/RequestFields.h"

#include "engine/ui/Selectable.h"

#include <algorithm>

namespace Engine::Automation {

using Json = nlohmann::ordered_json;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The reference points into the request, so it must not outlive it. A request that is not a JSON
// object has no fields and ends in the same "missing" error.
const Json& Field(const Json& request, const char* name) {
    const auto found = request.find(name);
    if (found == request.end()) {
        throw CommandError(std::string("missing \"") + name + "\"");
    }
    return *found;
}

std::string StringField(const Json& request, const char* name) {
    const Json& value = Field(request, name);
    if (!value.is_string()) {
        throw CommandError(std::string("\"") + name + "\" must be a string");
    }
    return value.get<std::string>();
}

// Only an absent field takes the fallback; a null is present and is refused, as is 2.0, which JSON
// parsing stores as a floating-point number.
std::int64_t IntegerField(const Json& request, const char* name, std::int64_t fallback) {
    const auto found = request.find(name);
    if (found == request.end()) {
        return fallback;
    }
    if (!found->is_number_integer()) {
        throw CommandError(std::string("\"") + name + "\" must be a whole number");
    }
    return found->get<std::int64_t>();
}

// The fallback passes the same range checks as a sent value. Both ends are allowed: 0 and 1000000
// pass, -1 and 1000001 throw.
std::int64_t FrameCountField(const Json& request, const char* name, std::int64_t fallback) {
    const std::int64_t value = IntegerField(request, name, fallback);
    if (value < 0) {
        throw CommandError(std::string("\"") + name + "\" must not be negative, not " +
                           std::to_string(value));
    }
    if (value > MAX_FRAMES_PER_REQUEST) {
        throw CommandError(std::string("\"") + name + "\" must be at most " +
                           std::to_string(MAX_FRAMES_PER_REQUEST) + ", not " +
                           std::to_string(value));
    }
    return value;
}

Vector3 VectorField(const Json& request, const char* name) {
    const Json& value = Field(request, name);
    // The array test comes first, since objects have a size too. [1, 2.5, 3] passes; [1, 2] and
    // [1, "2", 3] do not.
    if (!value.is_array() || value.size() != 3 ||
        !std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_number(); })) {
        throw CommandError(std::string("\"") + name + "\" must be an array of three numbers");
    }
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

GameObject& FindObject(Scene& scene, const std::string& path) {
    GameObject* object = scene.Find(path);
    if (object == nullptr) {
        throw CommandError("no object at " + Quoted(path));
    }
    return *object;
}

// The first failed test names the reason, so a disabled widget on an inactive object is reported
// as not active.
void RequireOperable(const UI::Selectable& widget, const std::string& path,
                     const char* widgetName) {
    if (!widget.gameObject().activeInHierarchy()) {
        throw CommandError(std::string("the ") + widgetName + " at " + Quoted(path) +
                           " is not active");
    }
    if (!widget.enabled()) {
        throw CommandError(std::string("the ") + widgetName + " at " + Quoted(path) +
                           " is disabled");
    }
    if (!widget.isInteractable()) {
        throw CommandError(std::string("the ") + widgetName + " at " + Quoted(path) +
                           " is not interactable");
    }
}

} // namespace Engine::Automation
