#pragma once
// Frame-driven routines: C++20 coroutines that the engine advances once per frame, after
// update and before lateUpdate. A routine belongs to the behaviour that starts it and stops
// when that behaviour's object is switched off or destroyed.
//
//   engine::Routine CountDown::countStart() {
//       co_await engine::waitSeconds(0.5f);
//       ...
//   }
//   engine().startRoutine(*this, countStart());

#include <coroutine>
#include <exception>
#include <utility>

#include "engine/core/async_operation.hpp"

namespace engine {

class Engine;

enum class WaitKind { None, NextFrame, ScaledSeconds, Operation };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double wakeTime = 0;  // scaled game time to resume at
        float seconds = 0;    // length of the pending scaled wait
        const AsyncOperation* operation = nullptr;
        std::exception_ptr error;
        Engine* engine = nullptr;  // the engine that started the routine

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        // Nothing runs until the engine starts the routine.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    // Discarding a routine destroys its frame, and with it whatever the frame holds.
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, nullptr); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    Handle handle_;
};

namespace detail {
template <WaitKind Kind>
struct WaitAwaiter {
    float seconds = 0;
    const AsyncOperation* operation = nullptr;
    bool await_ready() const noexcept { return Kind == WaitKind::Operation && operation->isDone(); }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.wait = Kind;
        p.seconds = seconds;
        p.operation = operation;
    }
    void await_resume() const noexcept {}
};

struct EngineAwaiter {
    Engine* engine = nullptr;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) noexcept {
        engine = h.promise().engine;
        return false;  // goes straight on
    }
    Engine& await_resume() const noexcept { return *engine; }
};
}  // namespace detail

// The engine running this routine, without waiting. A routine's body only runs once an engine
// has started it, so there always is one.
inline detail::EngineAwaiter runningEngine() { return {}; }
// Resume in the next frame's routine pass.
inline detail::WaitAwaiter<WaitKind::NextFrame> nextFrame() { return {}; }
// Resume in the first frame at which `seconds` of scaled game time have passed (held by pause).
inline detail::WaitAwaiter<WaitKind::ScaledSeconds> waitSeconds(float seconds) { return {seconds, nullptr}; }
// Resume in the first routine pass that finds the operation done (at once if it is done already).
// The operation must outlive the wait.
inline detail::WaitAwaiter<WaitKind::Operation> waitFor(const AsyncOperation& op) { return {0, &op}; }

}  // namespace engine
