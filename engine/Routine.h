#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Engine {

class Routine;

// Resume in the next frame.
struct NextFrame {};

// Resume once this many seconds of scaled game time have passed (checked in
// later frames only, so 0 means the next frame). A wait that is not a finite
// number counts as 0, with a warning.
struct WaitForSeconds {
    float seconds{0.0f};
};

// Resume in the first later frame in which the predicate returns true; it is
// called once per frame, in the routines phase.
struct WaitUntil {
    std::function<bool()> predicate;
};

// What a routine waits for after a step. A nested routine runs its first
// step at once and the outer routine resumes when the nested one finishes.
class YieldInstruction {
public:
    enum class Kind { NextFrame, WaitForSeconds, WaitUntil, Nested };

    YieldInstruction() = default; // next frame
    YieldInstruction(std::nullptr_t) {}
    YieldInstruction(NextFrame) {}
    YieldInstruction(WaitForSeconds wait)
        : kindValue(Kind::WaitForSeconds)
        , secondsValue(wait.seconds) {}
    YieldInstruction(WaitUntil wait)
        : kindValue(Kind::WaitUntil)
        , predicateValue(std::move(wait.predicate)) {}
    YieldInstruction(std::shared_ptr<Routine> nested)
        : kindValue(nested != nullptr ? Kind::Nested : Kind::NextFrame)
        , nestedValue(std::move(nested)) {}

    Kind kind() const { return kindValue; }
    float seconds() const { return secondsValue; }
    const std::function<bool()>& predicate() const { return predicateValue; }
    const std::shared_ptr<Routine>& nested() const { return nestedValue; }

private:
    Kind kindValue{Kind::NextFrame};
    float secondsValue{0.0f};
    std::function<bool()> predicateValue;
    std::shared_ptr<Routine> nestedValue;
};

// An enumerator-like routine: each MoveNext() runs one step up to the next
// yield and returns false when the routine is finished; Current() is what the
// last step yielded. Run by the RoutineScheduler on a host component.
class Routine {
public:
    virtual ~Routine() = default;
    virtual bool MoveNext() = 0;
    virtual YieldInstruction Current() const = 0;
    virtual void Reset() = 0;
};

// Names one started routine, for StopRoutine. 0 is no routine.
struct RoutineHandle {
    std::uint64_t id{0};
    bool operator==(const RoutineHandle&) const = default;
};

} // namespace Engine
