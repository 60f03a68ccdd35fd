/*
 * Keeps a tree of game objects and drives their components through Awake, OnEnable, Start, Update,
 * OnDisable and OnDestroy. An attached component enters the lists that the frame phases walk; its
 * isEnableNotified, hasStarted and isDestroyPending flags then decide whether a phase calls it.
 * While a scene or template is building, awakening is put off in awaitingAwake until the outermost
 * build ends. Destroy only marks and queues; RunEndOfFrameDestruction does the freeing. Callbacks
 * may call back into the scene, so flags change before a callback and lists are walked by index or
 * by copy.
 */
#include "engine/Scene.h"

#include "engine/Debug.h"
#include "engine/Transform.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <stdexcept>

namespace Engine {

namespace {

// The first scene built becomes current until MakeCurrent names another; destroying the current
// one leaves none, even if other scenes exist.
Scene* currentScene = nullptr;

// OnDestroy may destroy further objects; after this many rounds in one frame
// the rest waits for the next frame rather than looping for ever.
constexpr int MAX_DESTRUCTION_ROUNDS = 64;

// The components of an object and its descendants, depth-first, without the
// Transforms (they take no callbacks). With onlyActive, subtrees whose root
// is inactive by itself are left out.
void CollectComponents(const GameObject& object, bool onlyActive, std::vector<Component*>& out) {
    const std::vector<Component*> own = object.Components();
    // Every object must have its Transform as first component: the + 1 skips it by position.
    out.insert(out.end(), own.begin() + 1, own.end());
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        const GameObject& child = object.GetChild(i);
        if (!onlyActive || child.activeSelf()) {
            CollectComponents(child, onlyActive, out);
        }
    }
}

void CollectObjects(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        CollectObjects(object.GetChild(i), out);
    }
}

bool HasPendingAncestor(const GameObject& object) {
    for (const GameObject* ancestor = object.parent(); ancestor != nullptr;
         ancestor = ancestor->parent()) {
        if (ancestor->IsDestroyPending()) {
            return true;
        }
    }
    return false;
}

} // namespace

Scene::Scene() {
    if (currentScene == nullptr) {
        currentScene = this;
    }
}

Scene::~Scene() {
    // Runs before currentScene is reset, so the last callbacks of a current scene still find it
    // through Current().
    Unload();
    if (currentScene == this) {
        currentScene = nullptr;
    }
}

Scene* Scene::Current() {
    return currentScene;
}

void Scene::MakeCurrent() {
    currentScene = this;
}

GameObject& Scene::CreateGameObject(std::string name, GameObject* parent) {
    if (parent != nullptr && &parent->scene() != this) {
        Debug::LogError(
            "The parent of '" + name + "' belongs to another scene; created at the root", parent);
        parent = nullptr;
    }
    std::unique_ptr<GameObject> object(new GameObject(*this, std::move(name)));
    GameObject& created = *object;
    Adopt(std::move(object), parent);
    return created;
}

GameObject& Scene::Instantiate(const Template& objectTemplate, GameObject* parent) {
    if (!objectTemplate) {
        throw std::invalid_argument("Instantiate: objectTemplate is empty");
    }
    // Counts nested templates, so that awakening waits for the outermost: when a template
    // instantiates another, the depth goes 1, 2, 1, 0, and AwakePending runs only at 0, unless the
    // scene itself is still building. As a destructor does it, this also happens when the template
    // throws.
    struct TemplateScope {
        Scene& scene;
        explicit TemplateScope(Scene& scene)
            : scene(scene) {
            ++scene.templateDepth;
        }
        ~TemplateScope() {
            if (--scene.templateDepth == 0 && !scene.isSceneBuilding) {
                scene.AwakePending();
            }
        }
        TemplateScope(const TemplateScope&) = delete;
        TemplateScope& operator=(const TemplateScope&) = delete;
    } scope(*this);
    return objectTemplate(*this, parent);
}

// Marks the whole subtree at once, while the objects stay allocated until
// RunEndOfFrameDestruction. A second call on the same object does nothing.
void Scene::Destroy(GameObject& object) {
    if (isUnloading || object.isDestroyPending) {
        return;
    }
    std::vector<GameObject*> subtree;
    CollectObjects(object, subtree);
    for (GameObject* member : subtree) {
        member->isDestroyPending = true;
        for (Component* component : member->Components()) {
            component->isDestroyPending = true;
        }
    }
    // One that lies under an object already going is freed with it.
    if (!HasPendingAncestor(object)) {
        objectsToDestroy.emplace_back(&object);
    }
}

void Scene::Destroy(Component& component) {
    if (isUnloading || component.isDestroyPending) {
        return;
    }
    if (&component == &component.gameObject().transform()) {
        Debug::LogError("A Transform cannot be destroyed; destroy its object instead", &component);
        return;
    }
    component.isDestroyPending = true;
    componentsToDestroy.emplace_back(&component);
}

void Destroy(GameObject& object) {
    object.scene().Destroy(object);
}

void Destroy(Component& component) {
    component.scene().Destroy(component);
}

GameObject* Scene::Find(std::string_view path) const {
    return GameObject::FindInLevel(roots, path);
}

// Depth-first in sibling order, with a stack filled in reverse: roots A and B, where A has
// children C and D, are visited as A, C, D, B. An object inactive by itself hides its whole
// subtree unless includeInactive is set.
GameObject* Scene::FindByName(std::string_view name, bool includeInactive) const {
    std::vector<GameObject*> pending;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        pending.push_back(it->get());
    }
    while (!pending.empty()) {
        GameObject* object = pending.back();
        pending.pop_back();
        if (!includeInactive && !object->activeSelf()) {
            continue;
        }
        if (object->name() == name) {
            return object;
        }
        for (std::size_t i = object->ChildCount(); i > 0; --i) {
            pending.push_back(&object->GetChild(i - 1));
        }
    }
    return nullptr;
}

void Scene::FinishBuilding() {
    if (!isSceneBuilding) {
        return;
    }
    isSceneBuilding = false;
    if (templateDepth == 0) {
        AwakePending();
    }
}

void Scene::AwakePending() {
    while (!awaitingAwake.empty()) {
        // Taken out first, since an Awake may queue more. A component can be queued twice,
        // attached and then enabled while building; AwakeAndEnable's flags make the second pass do
        // nothing. One under an inactive object is dropped here and awakes when that is activated.
        const std::vector<Component*> batch = std::exchange(awaitingAwake, {});
        for (Component* component : batch) {
            if (component->owner->activeInHierarchy()) {
                AwakeAndEnable(*component);
            }
        }
    }
}

// OnDestroy is left to Unload, whose Disable does not report a second time, since isEnableNotified
// is already false by then.
void Scene::Quit() {
    if (hasQuitValue) {
        return;
    }
    hasQuitValue = true;
    const std::vector<Component*> all = components.Members();
    for (Component* component : all) {
        if (component->hasAwoken && component->owner->activeInHierarchy()) {
            Invoke(*component, &Component::OnApplicationQuit, "OnApplicationQuit");
        }
    }
    for (Component* component : all) {
        Disable(*component);
    }
}

void Scene::Unload() {
    // Set first: from here on Destroy, enabling and activation do nothing, and a component
    // attached by a callback is listed but not awakened.
    isUnloading = true;
    scheduler.Clear();
    const std::vector<Component*> all = components.Members();
    for (Component* component : all) {
        Disable(*component);
    }
    for (Component* component : all) {
        if (component->hasAwoken) {
            component->hasAwoken = false;
            Invoke(*component, &Component::OnDestroy, "OnDestroy");
        }
    }
    // The callbacks above may have started routines again.
    scheduler.Clear();
    // Must come before the roots are freed: Clear writes to the slot of each listed component.
    for (ComponentList* list : {&components, &updates, &fixedUpdates, &starts}) {
        list->Clear();
    }
    awaitingAwake.clear();
    objectsToDestroy.clear();
    componentsToDestroy.clear();
    while (!roots.empty()) {
        roots.pop_back();
    }
}

// ---- frame phases ----

void Scene::ComponentList::Add(Component& component) {
    // slot is the member of Component in which this list keeps its index, so Remove finds the
    // entry without a search.
    component.*slot = entries.size();
    entries.push_back(&component);
}

// Leaves a hole rather than shifting the entries, so a Walk in progress neither skips nor repeats
// a component. NO_SLOT turns a second removal into nothing.
void Scene::ComponentList::Remove(Component& component) {
    std::size_t& index = component.*slot;
    if (index != Component::NO_SLOT) {
        entries[index] = nullptr;
        index = Component::NO_SLOT;
        ++holeCount;
    }
}

std::vector<Component*> Scene::ComponentList::Members() const {
    std::vector<Component*> members;
    members.reserve(entries.size() - holeCount);
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(members),
                 [](const Component* entry) { return entry != nullptr; });
    return members;
}

// Packs only when more than half the entries are holes: with 10 entries, 5 holes stay (10 <= 10)
// and 6 are closed (12 > 10). The order is kept, but indices change, so it must not run during a
// Walk.
void Scene::ComponentList::CloseHoles() {
    if (holeCount * 2 <= entries.size()) {
        return;
    }
    std::erase(entries, nullptr);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i]->*slot = i;
    }
    holeCount = 0;
}

void Scene::ComponentList::Clear() {
    for (Component* entry : entries) {
        if (entry != nullptr) {
            entry->*slot = Component::NO_SLOT;
        }
    }
    entries.clear();
    holeCount = 0;
}

// The size is read once, so components added by a callback wait for the next walk; access goes by
// index because an addition may move the list's storage.
template <class Each>
void Scene::Walk(ComponentList& list, Each&& each) {
    const std::size_t count = list.Size();
    for (std::size_t i = 0; i < count; ++i) {
        if (Component* component = list.At(i)) {
            each(*component);
        }
    }
}

void Scene::PollInput() {
    latchedInput = inputState.Latch(latchedInput);
}

void Scene::RunFixedUpdate() {
    Walk(fixedUpdates, [this](Component& component) {
        // Tested at each component's turn, as a callback earlier in the same walk may have
        // disabled this one or marked it for destruction.
        if (component.isEnableNotified && component.hasStarted && !component.isDestroyPending) {
            Invoke(component, &Component::FixedUpdate, "FixedUpdate");
        }
    });
}

void Scene::RunStarts() {
    // Those enabled from here on start in the next Starts phase.
    std::vector<Component*> due = starts.Members();
    starts.Clear();
    std::sort(due.begin(), due.end(), [](const Component* left, const Component* right) {
        return left->sceneSlot < right->sceneSlot;
    });
    for (Component* component : due) {
        // If an earlier Start disables this component and enables it again, it is in starts once
        // more but still runs now; hasStarted makes the next phase pass over it. One left disabled
        // keeps hasStarted false and is queued again when it is next enabled.
        if (component->isEnableNotified && !component->hasStarted && !component->isDestroyPending) {
            component->hasStarted = true;
            Invoke(*component, &Component::Start, "Start");
        }
    }
}

void Scene::RunUpdates() {
    Walk(updates, [this](Component& component) {
        if (component.isEnableNotified && component.hasStarted && !component.isDestroyPending) {
            Invoke(component, &Component::Update, "Update");
        }
    });
}

void Scene::RunRoutines() {
    scheduler.Advance();
}

void Scene::RunEndOfFrameDestruction() {
    for (int round = 0; round < MAX_DESTRUCTION_ROUNDS; ++round) {
        if (objectsToDestroy.empty() && componentsToDestroy.empty()) {
            return;
        }
        // Handles, because a callback of one destruction may free another.
        // A component whose object goes too is freed with the object.
        for (const auto& component : std::exchange(componentsToDestroy, {})) {
            if (Component* alive = component.Get(); alive && !alive->owner->isDestroyPending) {
                DestroyComponentNow(*alive);
            }
        }
        for (const auto& object : std::exchange(objectsToDestroy, {})) {
            // After Destroy(child) and then Destroy(parent), both are queued; the child is passed
            // over here and freed with the parent.
            if (GameObject* alive = object.Get(); alive && !HasPendingAncestor(*alive)) {
                DestroyObjectNow(*alive);
            }
        }
    }
    for (ComponentList* list : {&components, &updates, &fixedUpdates, &starts}) {
        list->CloseHoles();
    }
    if (!objectsToDestroy.empty() || !componentsToDestroy.empty()) {
        Debug::LogWarning("Destroying objects went on for too long; the rest is destroyed in the "
                          "next frame");
    }
}

// ---- lifecycle ----

void Scene::Invoke(Component& component, void (Component::*callback)(), const char* callbackName) {
    // An exception ends only this callback, and the phase goes on with the next component. The
    // callers set their flags beforehand, so a Start that throws is not tried again.
    try {
        (component.*callback)();
    } catch (const std::exception& error) {
        Debug::LogError(std::string("Exception in ") + callbackName + ": " + error.what(),
                        &component);
    } catch (...) {
        Debug::LogError(std::string("Unknown exception in ") + callbackName, &component);
    }
}

// The component is listed even under an inactive object, since the phases check the flags
// themselves; it then awakes when the object is activated.
void Scene::OnComponentAttached(Component& component) {
    components.Add(component);
    if (component.hasUpdate) {
        updates.Add(component);
    }
    if (component.hasFixedUpdate) {
        fixedUpdates.Add(component);
    }
    if (isUnloading) {
        return;
    }
    if (IsBuilding()) {
        awaitingAwake.push_back(&component);
        return;
    }
    if (component.owner->activeInHierarchy()) {
        AwakeAndEnable(component);
    }
}

// Awake runs once, even for a disabled component; OnEnable and the queueing for Start wait until
// it is enabled. The conditions are tested after Awake because Awake may disable the component or
// hide its object.
void Scene::AwakeAndEnable(Component& component) {
    if (!component.hasAwoken) {
        component.hasAwoken = true;
        Invoke(component, &Component::Awake, "Awake");
    }
    if (component.isEnabled && !component.isEnableNotified &&
        component.owner->activeInHierarchy()) {
        component.isEnableNotified = true;
        if (!component.hasStarted && component.startSlot == Component::NO_SLOT) {
            starts.Add(component);
        }
        Invoke(component, &Component::OnEnable, "OnEnable");
    }
}

// Pairs OnDisable with an earlier OnEnable: a component never enabled, or already disabled, hears
// nothing.
void Scene::Disable(Component& component) {
    if (component.isEnableNotified) {
        component.isEnableNotified = false;
        Invoke(component, &Component::OnDisable, "OnDisable");
    }
}

void Scene::OnEnabledChanged(Component& component) {
    if (isUnloading || !component.owner->activeInHierarchy()) {
        return;
    }
    if (component.isEnabled) {
        if (IsBuilding()) {
            awaitingAwake.push_back(&component); // OnEnable when the building is done
            return;
        }
        AwakeAndEnable(component);
    } else {
        Disable(component);
    }
}

void Scene::OnActivationChanged(GameObject& object, bool isNowActive) {
    if (isUnloading) {
        return;
    }
    std::vector<Component*> affected;
    // Children inactive by themselves are left out, with all below them: they are inactive both
    // before and after the change.
    CollectComponents(object, true, affected);
    if (isNowActive && IsBuilding()) {
        // Also objects outside the template: they awake with it, when it is done.
        awaitingAwake.insert(awaitingAwake.end(), affected.begin(), affected.end());
        return;
    }
    for (Component* component : affected) {
        if (isNowActive) {
            // A callback before this one may have hidden the object again.
            if (component->owner->activeInHierarchy()) {
                AwakeAndEnable(*component);
            }
        } else {
            // Hiding an object ends its routines; disabling a component through OnEnabledChanged
            // does not.
            scheduler.StopAll(*component);
            Disable(*component);
        }
    }
}

std::unique_ptr<GameObject> Scene::DetachObject(GameObject& object) {
    auto& level = object.parentObject != nullptr ? object.parentObject->children : roots;
    const auto it = std::find_if(level.begin(), level.end(),
                                 [&](const auto& candidate) { return candidate.get() == &object; });
    std::unique_ptr<GameObject> owned = std::move(*it);
    level.erase(it);
    object.parentObject = nullptr;
    return owned;
}

void Scene::Adopt(std::unique_ptr<GameObject> object, GameObject* parent) {
    // Set before the move below, which leaves object empty.
    object->parentObject = parent;
    (parent != nullptr ? parent->children : roots).push_back(std::move(object));
}

void Scene::DestroyComponentNow(Component& component) {
    scheduler.StopAll(component);
    Disable(component);
    if (component.hasAwoken) {
        component.hasAwoken = false;
        Invoke(component, &Component::OnDestroy, "OnDestroy");
    }
    // OnDisable or OnDestroy may have started routines on this component.
    scheduler.StopAll(component);
    Forget(component);
    component.MarkDestroyed();
    auto& owned = component.owner->components;
    const auto it = std::find_if(owned.begin(), owned.end(), [&](const auto& candidate) {
        return candidate.get() == &component;
    });
    // Moved out before the erase, so the component's destructor runs at the end of the method,
    // when the owner's list no longer holds it.
    std::unique_ptr<Component> freed = std::move(*it);
    owned.erase(it);
}

// Works in passes over the whole subtree: its components are all disabled before this method calls
// the first OnDestroy, and that callback finds the others still allocated. Freeing comes last,
// after the lists and handles have let go.
void Scene::DestroyObjectNow(GameObject& object) {
    std::vector<Component*> dying;
    CollectComponents(object, false, dying);
    for (Component* component : dying) {
        scheduler.StopAll(*component);
        Disable(*component);
    }
    for (Component* component : dying) {
        if (component->hasAwoken) {
            component->hasAwoken = false;
            Invoke(*component, &Component::OnDestroy, "OnDestroy");
        }
    }
    // The callbacks may have added components or children; free what is there now.
    std::vector<Component*> gone;
    CollectComponents(object, false, gone);
    for (Component* component : gone) {
        scheduler.StopAll(*component);
        Forget(*component);
        component->MarkDestroyed();
    }
    // Handles of the objects, queued ones included, read empty from here on.
    std::vector<GameObject*> goneObjects;
    CollectObjects(object, goneObjects);
    for (GameObject* member : goneObjects) {
        member->MarkDestroyed();
        // CollectComponents leaves the Transforms out, so they are marked here.
        member->transform().MarkDestroyed();
    }
    std::unique_ptr<GameObject> freed = DetachObject(object);
}

void Scene::Forget(Component& component) {
    for (ComponentList* list : {&components, &updates, &fixedUpdates, &starts}) {
        list->Remove(component);
    }
    // Only while a scene or template builds, never in a frame's destruction.
    if (!awaitingAwake.empty()) {
        std::erase(awaitingAwake, &component);
    }
}

} // namespace Engine
