#pragma once

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Routine.h"

#include <functional>
#include <memory>

namespace Common {

// Runs callbacks later on the main loop: in the next frame, after a delay of
// scaled game time, or once a condition holds. The routines run on one host
// component in the current scene, created on first use on an object named
// "RoutineHelper". Destroying that object drops its pending routines; the next
// call then creates a new host. An action never runs inside the call that
// schedules it, and runs at most once. Main loop only.
class RoutineHelper : public Engine::Component {
public:
    using Action = std::function<void()>;
    using StopWaitingCondition = std::function<bool()>;

    // The host, created first when there is none, when it was destroyed (or
    // its destruction is pending), or when it belongs to a scene that is no
    // longer the current one. Throws std::logic_error without a current scene.
    static RoutineHelper& instance();

    // An empty action is allowed: the routine then just runs out.
    static void WaitOneFrame(Action action);
    // `delay` in seconds of scaled game time; 0 or less means the next frame.
    static void WaitForSeconds(float delay, Action action);
    // `stopWaitCondition` is checked once per frame, from the next frame on;
    // throws std::invalid_argument when it is empty.
    static void WaitUntil(Action action, StopWaitingCondition stopWaitCondition);
    static Engine::RoutineHandle StartRoutineAtInstance(std::shared_ptr<Engine::Routine> routine);

    // The waiting routines, not yet started. Their first step yields the wait;
    // the second invokes the action and finishes. Reset throws std::logic_error.
    static std::shared_ptr<Engine::Routine> IE_WaitOneFrame(Action action);
    static std::shared_ptr<Engine::Routine> IE_WaitForSeconds(float delay, Action action);
    static std::shared_ptr<Engine::Routine> IE_WaitUntil(Action action,
                                                         StopWaitingCondition stopWaitCondition);

private:
    static inline Engine::ObjectRef<RoutineHelper> _instance;
};

} // namespace Common
