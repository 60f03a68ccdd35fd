/*
 * Turns each wait call into a two-step routine and starts it on a host component in the current
 * scene. The IE_ methods build the routine from a yield instruction and the action, and
 * StartRoutineAtInstance passes it to the host that instance() finds or creates. The routine is
 * built first, so a missing condition throws before any host is created.
 */
#include "common/RoutineHelper.h"

#include "common/ComponentLife.h"
#include "engine/Scene.h"
#include "engine/TypeName.h"

#include <stdexcept>
#include <utility>

namespace Common {

namespace {

// Step 0 yields the wait, step 1 runs the action; -1 is finished.
class WaitThenActRoutine final : public Engine::Routine {
public:
    WaitThenActRoutine(Engine::YieldInstruction wait, RoutineHelper::Action action)
        : wait{std::move(wait)}
        , action{std::move(action)} {}

    // The first call publishes the wait and returns true; the second, meant for when the wait is
    // over, runs the action and returns false. Further calls return false and do nothing.
    bool MoveNext() override {
        switch (step) {
        case 0:
            current = wait;
            step = 1;
            return true;
        case 1:
            // Finished before the action runs, so an action that throws is not
            // run a second time.
            step = -1;
            // Current stops reporting the finished wait before the action runs, so this holds even
            // if the action throws.
            current = Engine::YieldInstruction();
            if (action) {
                action();
            }
            return false;
        default:
            return false;
        }
    }

    Engine::YieldInstruction Current() const override { return current; }

    void Reset() override {
        throw std::logic_error("A waiting routine of RoutineHelper cannot be reset");
    }

private:
    Engine::YieldInstruction wait;
    Engine::YieldInstruction current;
    RoutineHelper::Action action;
    int step{0};
};

} // namespace

RoutineHelper& RoutineHelper::instance() {
    Engine::Scene* scene = Engine::Scene::Current();
    if (scene == nullptr) {
        throw std::logic_error("RoutineHelper needs a current scene");
    }
    RoutineHelper* host = _instance.Get();
    // The null test comes first because the other two dereference host. A host that belongs to
    // another scene is not destroyed here; only the stored reference moves on to the new one.
    if (host == nullptr || !IsUsable(*host) || &host->scene() != scene) {
        Engine::GameObject& object = scene->CreateGameObject(Engine::TypeNameOf<RoutineHelper>());
        host = &object.AddComponent<RoutineHelper>();
        _instance = host;
    }
    return *host;
}

void RoutineHelper::WaitOneFrame(Action action) {
    StartRoutineAtInstance(IE_WaitOneFrame(std::move(action)));
}

void RoutineHelper::WaitForSeconds(float delay, Action action) {
    StartRoutineAtInstance(IE_WaitForSeconds(delay, std::move(action)));
}

void RoutineHelper::WaitUntil(Action action, StopWaitingCondition stopWaitCondition) {
    StartRoutineAtInstance(IE_WaitUntil(std::move(action), std::move(stopWaitCondition)));
}

Engine::RoutineHandle
RoutineHelper::StartRoutineAtInstance(std::shared_ptr<Engine::Routine> routine) {
    // Checked before instance(), so a null routine does not create a host object.
    if (!routine) {
        throw std::invalid_argument("routine is absent");
    }
    return instance().StartRoutine(std::move(routine));
}

std::shared_ptr<Engine::Routine> RoutineHelper::IE_WaitOneFrame(Action action) {
    return std::make_shared<WaitThenActRoutine>(Engine::NextFrame{}, std::move(action));
}

std::shared_ptr<Engine::Routine> RoutineHelper::IE_WaitForSeconds(float delay, Action action) {
    return std::make_shared<WaitThenActRoutine>(Engine::WaitForSeconds{delay}, std::move(action));
}

std::shared_ptr<Engine::Routine>
RoutineHelper::IE_WaitUntil(Action action, StopWaitingCondition stopWaitCondition) {
    if (!stopWaitCondition) {
        throw std::invalid_argument("stopWaitCondition is absent");
    }
    // The lambda owns the condition, so whatever the condition captured by value lives as long as
    // the wait does.
    return std::make_shared<WaitThenActRoutine>(
        Engine::WaitUntil{[condition = std::move(stopWaitCondition)] { return condition(); }},
        std::move(action));
}

} // namespace Common
