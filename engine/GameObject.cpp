/*
 * Builds, links, searches and frees the nodes of a scene tree. An object owns its components and
 * children through unique_ptr, while parentObject and a component's owner are plain back pointers.
 * SetParent has the scene detach and adopt the object; SetActive, SetParent and Attach notify the
 * scene once the object's own state is up to date. A thread-local pointer, set by
 * ComponentConstruction, tells a component's constructor which object it is built for, before
 * owner is assigned.
 */
#include "engine/GameObject.h"

#include "engine/Debug.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <algorithm>

namespace Engine {

namespace {

thread_local GameObject* constructingOwner = nullptr;

// Empty segments are dropped: "/A//B/" gives A and B, while "" and "/" give none. The views point
// into the characters of path, which must outlive the result.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        if (!segment.empty()) {
            segments.push_back(segment);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return segments;
}

} // namespace

namespace Detail {

// Keeps the outer value so that constructions can nest: when a component's constructor adds
// another component, the destructor puts the outer owner back, even if the inner constructor
// throws.
ComponentConstruction::ComponentConstruction(GameObject& owner)
    : previous(constructingOwner) {
    constructingOwner = &owner;
}

ComponentConstruction::~ComponentConstruction() {
    constructingOwner = previous;
}

GameObject* ComponentConstruction::Current() {
    return constructingOwner;
}

} // namespace Detail

GameObject::GameObject(Scene& scene, std::string name)
    : owningScene(&scene)
    , objectName(std::move(name)) {
    // The Transform bypasses AddComponent and Attach, so OnComponentAttached is not called for it.
    // Being first in the list, it is also the last component the destructor frees.
    std::unique_ptr<Transform> ownTransform;
    {
        Detail::ComponentConstruction construction(*this);
        ownTransform = std::make_unique<Transform>();
    }
    ownTransform->owner = this;
    transformComponent = ownTransform.get();
    components.push_back(std::move(ownTransform));
}

GameObject::~GameObject() {
    // Children before components, each in reverse order of creation.
    while (!children.empty()) {
        children.pop_back();
    }
    while (!components.empty()) {
        components.pop_back();
    }
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* object = this; object != nullptr; object = object->parentObject) {
        if (!object->isActiveSelf) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool value) {
    if (isActiveSelf == value) {
        return;
    }
    // The flag alone does not decide: under an inactive ancestor the object stays inactive either
    // way, and the scene is told only when the effective state changes.
    const bool wasActive = activeInHierarchy();
    isActiveSelf = value;
    const bool isActive = activeInHierarchy();
    if (wasActive != isActive) {
        owningScene->OnActivationChanged(*this, isActive);
    }
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parentObject) {
        return;
    }
    if (newParent != nullptr && &newParent->scene() != owningScene) {
        Debug::LogError("Cannot move an object into another scene", this);
        return;
    }
    // Walks from the new parent up to its root. Meeting this object there would mean a cycle, in
    // which no walk up the parents could end; passing the object itself is caught at the first
    // step.
    for (const GameObject* ancestor = newParent; ancestor != nullptr;
         ancestor = ancestor->parentObject) {
        if (ancestor == this) {
            Debug::LogError("Cannot move an object under itself: " + newParent->HierarchyPath(),
                            this);
            return;
        }
    }
    // World pose and effective activity have to be read while the old parent still applies.
    const Vector3 worldPosition = transformComponent->position();
    const Quaternion worldRotation = transformComponent->rotation();
    const Vector3 worldScale = transformComponent->lossyScale();
    const bool wasActive = activeInHierarchy();

    owningScene->Adopt(owningScene->DetachObject(*this), newParent);

    if (worldPositionStays) {
        transformComponent->SetPosition(worldPosition);
        transformComponent->SetRotation(worldRotation);
        const Vector3 parentScale =
            newParent != nullptr ? newParent->transform().lossyScale() : Vector3(1.0f);
        // Dividing by the parent's scale undoes it per axis: a world scale of 6 under a parent
        // scale of 2 gives a local 3. On an axis where the parent's scale is 0 no factor could
        // restore the world scale, so the world value itself becomes the local one.
        Vector3 localScale = worldScale;
        for (int axis = 0; axis < 3; ++axis) {
            if (parentScale[axis] != 0.0f) {
                localScale[axis] = worldScale[axis] / parentScale[axis];
            }
        }
        transformComponent->SetLocalScale(localScale);
    }
    const bool isActive = activeInHierarchy();
    if (wasActive != isActive) {
        owningScene->OnActivationChanged(*this, isActive);
    }
}

GameObject& GameObject::CreateChild(std::string name) {
    return owningScene->CreateGameObject(std::move(name), this);
}

GameObject* GameObject::FindChild(std::string_view path) const {
    const std::vector<std::string_view> segments = SplitPath(path);
    if (segments.empty()) {
        return nullptr;
    }
    return FindInLevel(children, segments, 0);
}

// Needs index below segments.size(): the callers turn away an empty list, and the recursion goes
// deeper only while a segment is left. The first full match in child order wins.
GameObject* GameObject::FindInLevel(const std::vector<std::unique_ptr<GameObject>>& level,
                                    const std::vector<std::string_view>& segments,
                                    std::size_t index) {
    // Every object of a matching name is tried, so that two siblings of one
    // name do not hide a path that goes through the second.
    for (const auto& object : level) {
        if (object->objectName != segments[index]) {
            continue;
        }
        if (index + 1 == segments.size()) {
            return object.get();
        }
        if (GameObject* found = FindInLevel(object->children, segments, index + 1)) {
            return found;
        }
    }
    return nullptr;
}

GameObject* GameObject::FindInLevel(const std::vector<std::unique_ptr<GameObject>>& level,
                                    std::string_view path) {
    const std::vector<std::string_view> segments = SplitPath(path);
    return segments.empty() ? nullptr : FindInLevel(level, segments, 0);
}

// Gathers the names from this object up to its root, then joins them in reverse.
std::string GameObject::HierarchyPath() const {
    std::vector<const std::string*> names;
    for (const GameObject* object = this; object != nullptr; object = object->parentObject) {
        names.push_back(&object->objectName);
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) {
            path += '/';
        }
        path += **it;
    }
    return path;
}

std::vector<Component*> GameObject::Components() const {
    std::vector<Component*> result;
    result.reserve(components.size());
    for (const auto& component : components) {
        result.push_back(component.get());
    }
    return result;
}

// Owner and list entry are set before the scene hears of the component, because its Awake may run
// inside this call and look up components on the object. The reference survives the move, since
// only the unique_ptr changes place.
void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& attached = *component;
    attached.owner = this;
    components.push_back(std::move(component));
    owningScene->OnComponentAttached(attached);
}

} // namespace Engine
