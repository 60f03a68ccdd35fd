#pragma once

#include "engine/Component.h"

namespace Common {

// Whether a component can still be used as the registered one: neither it nor
// its object nor any ancestor of the object awaits destruction. Handles only
// read empty from the end of the frame of a Destroy; this sees it at once.
inline bool IsUsable(const Engine::Component& component) {
    if (component.IsDestroyPending()) {
        return false;
    }
    for (const Engine::GameObject* object = &component.gameObject(); object != nullptr;
         object = object->parent()) {
        if (object->IsDestroyPending()) {
            return false;
        }
    }
    return true;
}

} // namespace Common
