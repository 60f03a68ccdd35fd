#pragma once

#include "engine/ObjectRef.h"
#include "engine/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

class Component;
class GameClock;

// Runs the routines of one scene. Start runs the routine's first step inside
// the call; Advance (the frame's routines phase) resumes every routine whose
// wait is over, never in the same frame in which it last yielded. A routine
// ends when it finishes, when it is stopped, when its step throws (logged with
// the host as context), or when its host is destroyed or its object
// deactivated. Main loop only.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const GameClock& clock);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // The returned handle is valid even when the routine finished in step 0.
    RoutineHandle Start(Component& host, std::shared_ptr<Routine> routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Component& host);
    void Clear();
    bool IsRunning(RoutineHandle handle) const;
    std::size_t RunningCount() const;

    void Advance();

private:
    struct Entry;

    bool Step(Entry& entry);
    void RunStep(Entry& entry);
    bool IsReady(Entry& entry) const;
    void Purge();

    const GameClock& clock;
    std::vector<std::unique_ptr<Entry>> entries;
    std::uint64_t lastId{0};
    int walkDepth{0}; // entries are erased only when no step is running
};

} // namespace Engine
