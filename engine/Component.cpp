/*
 * Gives a component access to its object and scene, and passes changes of its enabled state and
 * its routines on to the scene. The owner is fixed at construction, and nearly all the methods go
 * through it.
 */
#include "engine/Component.h"

#include "engine/Debug.h"
#include "engine/RoutineTask.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/TypeName.h"

namespace Engine {

// The owner comes from the construction context, which must therefore be set before a component is
// constructed.
Component::Component()
    : owner(Detail::ComponentConstruction::Current()) {}

Component::~Component() = default;

Transform& Component::transform() const {
    return owner->transform();
}

Scene& Component::scene() const {
    return owner->scene();
}

const std::string& Component::name() const {
    return owner->name();
}

void Component::SetEnabled(bool value) {
    if (isEnabled == value) {
        return;
    }
    // Written before the scene is told, so that OnEnabledChanged finds the new value.
    isEnabled = value;
    owner->scene().OnEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return isEnabled && owner->activeInHierarchy();
}

std::string Component::DescribeForLog() const {
    const std::string type = TypeName();
    return owner != nullptr ? owner->HierarchyPath() + " (" + type + ")" : type;
}

std::string Component::TypeName() const {
    return ShortTypeName(typeid(*this));
}

RoutineHandle Component::StartRoutine(std::shared_ptr<Routine> routine) {
    if (!owner->activeInHierarchy()) {
        Debug::LogError("Routine couldn't be started because the game object '" + owner->name() +
                            "' is inactive!",
                        this);
        // The empty handle tells the caller that no routine was started.
        return {};
    }
    return owner->scene().routines().Start(*this, std::move(routine));
}

RoutineHandle Component::StartRoutine(RoutineTask&& routine) {
    // Goes through the overload above, so the check for an inactive object covers tasks too.
    return StartRoutine(std::make_shared<RoutineTask>(std::move(routine)));
}

void Component::StopRoutine(RoutineHandle handle) {
    owner->scene().routines().Stop(handle);
}

void Component::StopAllRoutines() {
    owner->scene().routines().StopAll(*this);
}

} // namespace Engine
