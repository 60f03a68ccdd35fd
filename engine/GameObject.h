#pragma once

#include "engine/Component.h"
#include "engine/Object.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {

class Scene;
class Transform;

// A node of the scene: a name, an active flag, a Transform, components and
// children, all owned by it. Created by Scene::CreateGameObject (or
// CreateChild); freed at the end of the frame of its Destroy, or with the
// scene. Main loop only.
class GameObject final : public Object {
public:
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return objectName; }
    void SetName(std::string name) { objectName = std::move(name); }
    Scene& scene() const { return *owningScene; }
    Transform& transform() const { return *transformComponent; }

    // The object and its children are shown (active) or hidden. Components
    // get Awake (the first time), OnEnable or OnDisable at once.
    void SetActive(bool value);
    bool activeSelf() const { return isActiveSelf; }
    bool activeInHierarchy() const;
    bool IsDestroyPending() const { return isDestroyPending; }

    GameObject* parent() const { return parentObject; }
    // nullptr makes it a root. Keeps the world pose when worldPositionStays.
    // Moving an object under itself or into another scene is refused (logged).
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    std::size_t ChildCount() const { return children.size(); }
    GameObject& GetChild(std::size_t index) const { return *children.at(index); }
    GameObject& CreateChild(std::string name);
    // A descendant by relative path ("SettingsScreen/NameInput"), inactive
    // ones included; nullptr when there is none.
    GameObject* FindChild(std::string_view path) const;
    // "Canvas/SettingsScreen/NameInput".
    std::string HierarchyPath() const;

    // Constructs T on this object. Awake (and OnEnable) run inside the call
    // when the object is active and no scene or template is being built.
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object first, then its descendants depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    // Every component in order of adding; the Transform is the first.
    std::vector<Component*> Components() const;

    std::string DescribeForLog() const override { return HierarchyPath(); }

private:
    friend class Scene;

    GameObject(Scene& scene, std::string name);
    void Attach(std::unique_ptr<Component> component);

    static GameObject* FindInLevel(const std::vector<std::unique_ptr<GameObject>>& level,
                                   const std::vector<std::string_view>& segments,
                                   std::size_t index);
    static GameObject* FindInLevel(const std::vector<std::unique_ptr<GameObject>>& level,
                                   std::string_view path);
    void MarkDestroyed() { ExpireLifeToken(); }

    template <class T, class Visit>
    bool VisitDepthFirst(bool includeInactive, Visit&& visit) const;

    Scene* owningScene;
    std::string objectName;
    GameObject* parentObject{nullptr};
    std::vector<std::unique_ptr<GameObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    Transform* transformComponent{nullptr};
    bool isActiveSelf{true};
    bool isDestroyPending{false};
};

namespace Detail {

// Lets a component's constructor know its object (so gameObject() works
// there); set by AddComponent for the duration of the construction.
class ComponentConstruction {
public:
    explicit ComponentConstruction(GameObject& owner);
    ~ComponentConstruction();
    ComponentConstruction(const ComponentConstruction&) = delete;
    ComponentConstruction& operator=(const ComponentConstruction&) = delete;
    static GameObject* Current();

private:
    GameObject* previous;
};

} // namespace Detail

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a Component class");
    static_assert(!std::is_same_v<T, Transform>, "every object has exactly one Transform");
    std::unique_ptr<T> component;
    {
        Detail::ComponentConstruction construction(*this);
        component = std::make_unique<T>(std::forward<Args>(args)...);
    }
    T& result = *component;
    result.hasUpdate = Component::DeclaresUpdate<T>();
    result.hasFixedUpdate = Component::DeclaresFixedUpdate<T>();
    Attach(std::move(component));
    return result;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& component : components) {
        if (auto* match = dynamic_cast<T*>(component.get())) {
            return match;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> result;
    for (const auto& component : components) {
        if (auto* match = dynamic_cast<T*>(component.get())) {
            result.push_back(match);
        }
    }
    return result;
}

template <class T, class Visit>
bool GameObject::VisitDepthFirst(bool includeInactive, Visit&& visit) const {
    if (!includeInactive && !activeInHierarchy()) {
        return false;
    }
    for (const auto& component : components) {
        if (auto* match = dynamic_cast<T*>(component.get())) {
            if (visit(match)) {
                return true;
            }
        }
    }
    for (const auto& child : children) {
        if (child->VisitDepthFirst<T>(includeInactive, visit)) {
            return true;
        }
    }
    return false;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    VisitDepthFirst<T>(includeInactive, [&](T* match) {
        found = match;
        return true;
    });
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    VisitDepthFirst<T>(includeInactive, [&](T* match) {
        found.push_back(match);
        return false;
    });
    return found;
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const GameObject* object = this; object != nullptr; object = object->parentObject) {
        if (!includeInactive && !object->activeInHierarchy()) {
            continue;
        }
        if (T* match = object->GetComponent<T>()) {
            return match;
        }
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return owner->GetComponent<T>();
}

template <class T>
std::vector<T*> Component::GetComponents() const {
    return owner->GetComponents<T>();
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner->GetComponentInChildren<T>(includeInactive);
}

template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return owner->GetComponentInParent<T>(includeInactive);
}

} // namespace Engine
