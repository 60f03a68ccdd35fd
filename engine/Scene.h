#pragma once

// Index: the scene class (objects, finding, templates, destruction, the
// lifecycle), then the frame phases that FrameLoop calls.

#include "engine/GameClock.h"
#include "engine/GameObject.h"
#include "engine/InputState.h"
#include "engine/ObjectRef.h"
#include "engine/RoutineScheduler.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class FrameLoop;

// A template (prefab): builds a fresh copy of its objects under parent
// (nullptr: at the root) and returns the copy's top object.
using Template = std::function<GameObject&(Scene& scene, GameObject* parent)>;

// Owns the game objects of one scene, their lifecycle, its clock, its input
// and its routines. Main loop only.
//
// Building: a new scene is building. While it builds, and while a template
// is being instantiated, components are created without callbacks; when
// FinishBuilding() is called (the frame loop calls it before the first frame
// at the latest) or the template is done, every new component of an active
// object gets Awake and then OnEnable, in creation order. So Awake sees the
// whole scene built and its designer-set fields filled, and all Awakes of
// the scene run before any Start.
//
// Walking: the frame's phases walk the components in creation order: the
// fixed steps and the Updates only those whose class has the callback, the
// Starts only those enabled since the last Starts phase. A component created
// during a walk is not walked by it (it gets its Start in a later Starts
// phase); destruction waits for the end of the frame, so nothing is removed
// under a walker's feet, and it costs no search of the scene's lists.
//
// Current scene: the Time, Input and Application facades read the current
// scene. A new scene becomes current if there is none; the frame loop makes
// its scene current for every frame.
class Scene {
public:
    Scene();
    ~Scene(); // OnDisable (if still due) and OnDestroy for every component
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* Current();
    void MakeCurrent();

    GameObject& CreateGameObject(std::string name, GameObject* parent = nullptr);
    // Builds a copy of the template; its components awake when it is done.
    GameObject& Instantiate(const Template& objectTemplate, GameObject* parent = nullptr);

    // The object with all its children and components, or the component
    // alone, is destroyed at the end of the current frame: OnDisable (if
    // enabled), OnDestroy (if awoken), then freed; handles read empty from
    // then on. Destroying twice is harmless; the Transform cannot be
    // destroyed alone (logged).
    void Destroy(GameObject& object);
    void Destroy(Component& component);

    // By hierarchy path from a root ("Canvas/SettingsScreen/NameInput"),
    // inactive objects included.
    GameObject* Find(std::string_view path) const;
    // The first object of that name, depth-first over the roots.
    GameObject* FindByName(std::string_view name, bool includeInactive = false) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    std::size_t RootCount() const { return roots.size(); }
    GameObject& GetRoot(std::size_t index) const { return *roots.at(index); }

    bool IsBuilding() const { return isSceneBuilding || templateDepth > 0; }
    void FinishBuilding();

    GameClock& clock() { return gameClock; }
    const GameClock& clock() const { return gameClock; }
    // The live input that backends, automation and tests write.
    InputState& input() { return inputState; }
    // The input of the current frame.
    const InputFrame& inputFrame() const { return latchedInput; }
    RoutineScheduler& routines() { return scheduler; }

    // Quitting happens after the current frame (see Application).
    void RequestQuit() { isQuitRequested = true; }
    bool IsQuitRequested() const { return isQuitRequested; }
    bool hasQuit() const { return hasQuitValue; }
    // OnApplicationQuit, then OnDisable; idempotent. The frame loop calls it.
    void Quit();

private:
    friend class FrameLoop;
    friend class GameObject;
    friend class Component;

    // Frame phases, called by FrameLoop only, in the order it gives.
    void PollInput();
    void RunFixedUpdate();
    void RunStarts();
    void RunUpdates();
    void RunRoutines();
    void RunEndOfFrameDestruction();

    // Lifecycle, called by GameObject and Component.
    void OnComponentAttached(Component& component);
    void OnActivationChanged(GameObject& object, bool isNowActive);
    void OnEnabledChanged(Component& component);
    std::unique_ptr<GameObject> DetachObject(GameObject& object);
    void Adopt(std::unique_ptr<GameObject> object, GameObject* parent);
    void AwakePending();

    void AwakeAndEnable(Component& component);
    void Disable(Component& component);
    void DestroyObjectNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void Unload();

    // Runs one callback, turning an escaping exception into a logged error.
    void Invoke(Component& component, void (Component::*callback)(), const char* callbackName);

    // Components in creation order, each knowing its own slot, so that one
    // leaves without a search: it leaves a hole that walks skip, and the
    // holes are closed, keeping the order, once they make up half the list.
    class ComponentList {
    public:
        explicit ComponentList(std::size_t Component::*slot)
            : slot{slot} {}
        void Add(Component& component);
        void Remove(Component& component);
        std::size_t Size() const { return entries.size(); }
        Component* At(std::size_t index) const { return entries[index]; } // nullptr: a hole
        std::vector<Component*> Members() const;
        void CloseHoles();
        void Clear();

    private:
        std::size_t Component::*slot;
        std::vector<Component*> entries;
        std::size_t holeCount{0};
    };

    // Calls each for the members that list holds when the walk starts. Holes
    // are closed only at the end of the frame's destruction, never in a walk.
    template <class Each>
    void Walk(ComponentList& list, Each&& each);
    void Forget(Component& component);

    std::vector<std::unique_ptr<GameObject>> roots;
    ComponentList components{&Component::sceneSlot}; // every component but the Transforms
    ComponentList updates{&Component::updateSlot};
    ComponentList fixedUpdates{&Component::fixedUpdateSlot};
    ComponentList starts{&Component::startSlot}; // enabled and not started yet
    std::vector<Component*> awaitingAwake;       // created while building
    std::vector<ObjectRef<GameObject>> objectsToDestroy;
    std::vector<ObjectRef<Component>> componentsToDestroy;
    GameClock gameClock;
    InputState inputState;
    InputFrame latchedInput;
    RoutineScheduler scheduler{gameClock};
    int templateDepth{0}; // templates being instantiated, nested
    bool isSceneBuilding{true};
    bool isQuitRequested{false};
    bool hasQuitValue{false};
    bool isUnloading{false};
};

void Destroy(GameObject& object);
void Destroy(Component& component);

template <class T>
T* Scene::FindObjectOfType(bool includeInactive) const {
    for (const auto& root : roots) {
        if (T* found = root->GetComponentInChildren<T>(includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> found;
    for (const auto& root : roots) {
        auto part = root->GetComponentsInChildren<T>(includeInactive);
        found.insert(found.end(), part.begin(), part.end());
    }
    return found;
}

} // namespace Engine
