#pragma once

#include "common/ComponentLife.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Scene.h"
#include "engine/TypeName.h"

#include <stdexcept>

namespace Common {

// The base of components of which the application has exactly one:
//
//     class Audio : public SingletonComponent<Audio> { ... };
//
// The first component of T to be created registers itself; a later one
// removes itself (the component alone, its object stays) at creation.
// Subclasses that override Awake call SingletonComponent<T>::Awake() first;
// their own steps still run on a removed duplicate, so they must check
// IsRegisteredInstance() before touching shared state. Main loop only.
template <class T>
class SingletonComponent : public Engine::Component {
public:
    // The registered component. Without one (none yet, or it was destroyed or
    // its destruction is pending), an active T of the current scene whose
    // Awake has not run yet is registered; failing that, a new object
    // named after T ("Audio") is created with a T on it, which has only T's
    // default field values. Throws std::logic_error without a current scene.
    static T& Instance() {
        if (T* registered = Registered()) {
            return *registered;
        }
        Engine::Scene* scene = Engine::Scene::Current();
        if (scene == nullptr) {
            throw std::logic_error("SingletonComponent::Instance needs a current scene");
        }
        // A T placed in the scene whose Awake has not run yet (the scene is
        // still building) is the one meant, with its scene-set fields.
        for (T* placed : scene->FindObjectsOfType<T>()) {
            if (IsUsable(*placed)) {
                instance = placed;
                return *placed;
            }
        }
        Engine::GameObject& object = scene->CreateGameObject(Engine::TypeNameOf<T>());
        T& created = object.AddComponent<T>();
        // While a scene is being built, Awake comes later; register now so that
        // the later Awake finds itself registered.
        instance = &created;
        return created;
    }

    // Whether this component is the registered one (false on a duplicate).
    bool IsRegisteredInstance() const { return Registered() == this; }

protected:
    SingletonComponent() = default;

    // The creation handler.
    void Awake() override {
        T* registered = Registered();
        if (registered != nullptr && registered != this) {
            scene().Destroy(*this);
            return;
        }
        instance = static_cast<T*>(this);
    }

private:
    static T* Registered() {
        T* registered = instance.Get();
        return registered != nullptr && IsUsable(*registered) ? registered : nullptr;
    }

    static inline Engine::ObjectRef<T> instance;
};

} // namespace Common
