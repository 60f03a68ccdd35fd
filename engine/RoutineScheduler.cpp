/*
 * Advances routines by keeping one Entry for each started routine, whose stack holds it and the
 * nested routines it waits for. Start runs the first step and Advance the later ones, both through
 * RunStep, which turns an exception into a stopped entry. Step records what the routine waits for,
 * and IsReady tests it in later frames. Stopping only sets isStopped; Purge erases such entries
 * once walkDepth is back at 0, because a routine may start or stop others, or itself, in the
 * middle of a step.
 */
#include "engine/RoutineScheduler.h"

#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/GameClock.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace Engine {

namespace {

// Waits are given as floats ("0.1 s"); a wait that ends within this margin of
// a frame's time ends in that frame rather than one frame late.
constexpr double WAIT_TOLERANCE_SECONDS = 1e-5;

} // namespace

// Held by unique_ptr, so a reference to an Entry stays good when entries grows while its step
// runs.
struct RoutineScheduler::Entry {
    std::uint64_t id{0};
    ObjectRef<Component> host;
    const Component* hostKey{nullptr}; // compared only, never dereferenced
    // The started routine at the bottom, the nested routine it waits for on top.
    std::vector<std::shared_ptr<Routine>> stack;
    YieldInstruction wait;
    std::int64_t yieldFrame{0};
    double resumeAt{0.0}; // game time, for WaitForSeconds
    bool isStopped{false};
};

RoutineScheduler::RoutineScheduler(const GameClock& clock)
    : clock(clock) {}

RoutineScheduler::~RoutineScheduler() = default;

RoutineHandle RoutineScheduler::Start(Component& host, std::shared_ptr<Routine> routine) {
    if (routine == nullptr) {
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->id = ++lastId;
    entry->host = ObjectRef<Component>(host);
    entry->hostKey = &host;
    entry->stack.push_back(std::move(routine));
    Entry& started = *entry;
    entries.push_back(std::move(entry));
    const RoutineHandle handle{started.id};
    // Keeps Purge from erasing this entry if the step stops its own routine or starts another.
    // RunStep catches what the step throws, so the count comes back down.
    ++walkDepth;
    RunStep(started);
    --walkDepth;
    Purge();
    return handle;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (auto& entry : entries) {
        if (entry->id == handle.id) {
            entry->isStopped = true;
        }
    }
    Purge();
}

void RoutineScheduler::StopAll(const Component& host) {
    for (auto& entry : entries) {
        if (entry->hostKey == &host) {
            entry->isStopped = true;
        }
    }
    Purge();
}

void RoutineScheduler::Clear() {
    for (auto& entry : entries) {
        entry->isStopped = true;
    }
    Purge();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry->id == handle.id && !entry->isStopped;
    });
}

std::size_t RoutineScheduler::RunningCount() const {
    return static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [](const auto& entry) { return !entry->isStopped; }));
}

void RoutineScheduler::Advance() {
    ++walkDepth;
    // Routines started during this walk wait for a later frame anyway.
    const std::size_t count = entries.size();
    // By index, since a step may append to entries and move its storage.
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = *entries[i];
        if (entry.isStopped) {
            continue;
        }
        const Component* host = entry.host.Get();
        // Disabling the component alone does not end its routines; only its destruction and its
        // object's state count here.
        if (host == nullptr || host->IsDestroyPending() ||
            !host->gameObject().activeInHierarchy()) {
            entry.isStopped = true;
            continue;
        }
        bool isReady = false;
        try {
            isReady = IsReady(entry);
        } catch (const std::exception& error) {
            Debug::LogError(std::string("Exception in a routine's wait condition: ") + error.what(),
                            host);
            entry.isStopped = true;
        } catch (...) {
            Debug::LogError("Unknown exception in a routine's wait condition", host);
            entry.isStopped = true;
        }
        if (isReady) {
            RunStep(entry);
        }
    }
    --walkDepth;
    Purge();
}

bool RoutineScheduler::IsReady(Entry& entry) const {
    if (clock.frameCount() <= entry.yieldFrame) {
        return false;
    }
    switch (entry.wait.kind()) {
    case YieldInstruction::Kind::WaitForSeconds:
        // 0.1f is about 0.1000000015 as a double: a wait begun at 0 still ends in a frame at 0.1,
        // since 0.1 >= 0.1000000015 - 0.00001.
        return clock.timeAsDouble() >= entry.resumeAt - WAIT_TOLERANCE_SECONDS;
    case YieldInstruction::Kind::WaitUntil:
        // An empty std::function would throw when called, so it counts as a condition already met.
        return !entry.wait.predicate() || entry.wait.predicate()();
    case YieldInstruction::Kind::NextFrame:
    case YieldInstruction::Kind::Nested:
        return true;
    }
    return true;
}

void RoutineScheduler::RunStep(Entry& entry) {
    try {
        if (!Step(entry)) {
            entry.isStopped = true;
        }
    } catch (const std::exception& error) {
        Debug::LogError(std::string("Exception in a routine: ") + error.what(), entry.host.Get());
        entry.isStopped = true;
    } catch (...) {
        Debug::LogError("Unknown exception in a routine", entry.host.Get());
        entry.isStopped = true;
    }
}

// Returns true once the routine has something to wait for, false when it is finished or stopped.
// If A yields B, B is pushed and runs its first step in the same pass; when B's MoveNext later
// returns false, B is popped and A goes on in that same frame.
bool RoutineScheduler::Step(Entry& entry) {
    while (!entry.isStopped && !entry.stack.empty()) {
        const std::shared_ptr<Routine> top = entry.stack.back(); // kept alive through its step
        const bool hasMore = top->MoveNext();
        if (entry.isStopped) {
            return false;
        }
        if (!hasMore) {
            // A finished nested routine hands control back to its parent at once.
            entry.stack.pop_back();
            continue;
        }
        YieldInstruction instruction = top->Current();
        if (instruction.kind() == YieldInstruction::Kind::Nested) {
            const auto& nested = instruction.nested();
            // A yielding B and B yielding A would leave each waiting for the other; the whole
            // entry ends instead.
            if (std::find(entry.stack.begin(), entry.stack.end(), nested) != entry.stack.end()) {
                Debug::LogError("A routine cannot wait for itself", entry.host.Get());
                return false;
            }
            entry.stack.push_back(nested);
            continue;
        }
        entry.yieldFrame = clock.frameCount();
        double seconds = instruction.seconds();
        if (!std::isfinite(seconds)) {
            // A delay taken from outside (a server's number) must not leave
            // the routine waiting for ever.
            Debug::LogWarning("A routine's wait of " + std::to_string(seconds) +
                                  " seconds is not a finite time; it ends in the next frame",
                              entry.host.Get());
            seconds = 0.0;
        }
        entry.resumeAt = clock.timeAsDouble() + seconds;
        entry.wait = std::move(instruction);
        return true;
    }
    return false;
}

void RoutineScheduler::Purge() {
    // A Start inside a step brings walkDepth from 2 to 1 and erases nothing; the outermost Start
    // or Advance cleans up at 0.
    if (walkDepth > 0) {
        return;
    }
    std::erase_if(entries, [](const auto& entry) { return entry->isStopped; });
}

} // namespace Engine
