#pragma once

#include "engine/Object.h"
#include "engine/Routine.h"

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine {

class GameObject;
class RoutineTask;
class Scene;
class Transform;

// The base of everything that lives on a game object. Created only through
// GameObject::AddComponent; owned by its object; destroyed with Destroy (at
// the end of the frame).
//
// Lifecycle, delivered by the scene (see Scene.h for when exactly):
//   Awake             once, when the component exists and its object is
//                     active (after the whole scene or template is built)
//   OnEnable          after Awake and whenever it becomes enabled and active
//   Start             once, before its first FixedUpdate or Update
//   FixedUpdate       every fixed step        Update  every frame
//   OnApplicationQuit at quit                 OnDisable when disabled,
//   OnDestroy         before it is freed                deactivated, destroyed
//                                                       or at quit
// Components of inactive objects get no callbacks. A component whose
// destruction is pending gets no further Start, FixedUpdate, Update or
// routine steps. An exception escaping a callback is logged as an error with
// the component as context; the frame goes on.
class Component : public Object {
public:
    Component();
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner; }
    Transform& transform() const;
    Scene& scene() const;
    const std::string& name() const; // the object's name

    bool enabled() const { return isEnabled; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;
    bool IsDestroyPending() const { return isDestroyPending; }

    // "Canvas/Home (HomeScreen)".
    std::string DescribeForLog() const override;
    // The class name without namespaces.
    std::string TypeName() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Runs the routine's first step now, then advances it in the routines
    // phase of later frames while this component lives and its object stays
    // active. On an inactive object nothing runs and an error is logged.
    RoutineHandle StartRoutine(std::shared_ptr<Routine> routine);
    RoutineHandle StartRoutine(RoutineTask&& routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

private:
    friend class Scene;
    friend class GameObject;

    void MarkDestroyed() { ExpireLifeToken(); }

    // Whether T (or a class between it and Component) declares the callback,
    // so that the scene walks only the components that have one. A
    // declaration that Component cannot see is not public: it overrides.
    template <class T>
    static constexpr bool DeclaresUpdate() {
        if constexpr (requires { &T::Update; }) {
            return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        } else {
            return true;
        }
    }
    template <class T>
    static constexpr bool DeclaresFixedUpdate() {
        if constexpr (requires { &T::FixedUpdate; }) {
            return !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
        } else {
            return true;
        }
    }

    static constexpr std::size_t NO_SLOT = static_cast<std::size_t>(-1);

    GameObject* owner{nullptr};
    // Where the component stands in the scene's lists (NO_SLOT: not in it).
    std::size_t sceneSlot{NO_SLOT};
    std::size_t updateSlot{NO_SLOT};
    std::size_t fixedUpdateSlot{NO_SLOT};
    std::size_t startSlot{NO_SLOT};
    bool hasUpdate{false};
    bool hasFixedUpdate{false};
    bool isEnabled{true};
    bool hasAwoken{false};
    bool hasStarted{false};
    bool isEnableNotified{false}; // OnEnable delivered, OnDisable not yet
    bool isDestroyPending{false};
};

} // namespace Engine

// The component templates forward to GameObject, which needs Component first.
#include "engine/GameObject.h"
