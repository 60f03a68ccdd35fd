#pragma once

#include "engine/Routine.h"
#include "support/Portable.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace Engine {

// A routine written as a C++20 coroutine:
//
//     RoutineTask Blink(Label& label) {
//         co_yield WaitForSeconds{0.5f};
//         label.SetText("");
//         co_yield nullptr;           // next frame
//         co_yield OtherRoutine();    // nested: resumes when it has finished
//     }
//
// The body starts on the first MoveNext (inside StartRoutine). Arguments are
// copied into the coroutine frame, but references and the captures of a
// lambda coroutine are not: keep what the body uses alive, or pass values.
// An exception in the body ends the routine and is rethrown from MoveNext.
class RoutineTask final : public Routine {
public:
    struct promise_type {
        YieldInstruction current;
        std::exception_ptr error;

        RoutineTask get_return_object() {
            return RoutineTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(YieldInstruction instruction) {
            current = std::move(instruction);
            return {};
        }
        std::suspend_always yield_value(RoutineTask&& nested);
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    RoutineTask(RoutineTask&& other) noexcept
        : handle(std::exchange(other.handle, nullptr)) {}
    RoutineTask& operator=(RoutineTask&& other) noexcept {
        if (this != &other) {
            Release();
            handle = std::exchange(other.handle, nullptr);
        }
        return *this;
    }
    RoutineTask(const RoutineTask&) = delete;
    RoutineTask& operator=(const RoutineTask&) = delete;
    ~RoutineTask() override { Release(); }

    bool MoveNext() override {
        if (!handle || handle.done()) {
            return false;
        }
        handle.resume();
        if (handle.promise().error) {
            std::rethrow_exception(std::exchange(handle.promise().error, nullptr));
        }
        return !handle.done();
    }

    YieldInstruction Current() const override {
        return handle ? handle.promise().current : YieldInstruction();
    }

    // A coroutine cannot be rewound.
    void Reset() override { throw std::logic_error("A RoutineTask cannot be reset"); }

private:
    explicit RoutineTask(std::coroutine_handle<promise_type> handle)
        : handle(handle) {}

    void Release() {
        if (handle) {
            handle.destroy();
            handle = nullptr;
        }
    }

    std::coroutine_handle<promise_type> handle;
};

inline std::suspend_always RoutineTask::promise_type::yield_value(RoutineTask&& nested) {
    current = YieldInstruction(std::make_shared<RoutineTask>(std::move(nested)));
    return {};
}

} // namespace Engine
