#pragma once
// Routines: C++20 coroutines run by the frame loop.
//
//   Routine Blink(Node& n) {
//       while (true) { n.SetActive(!n.Active()); co_await WaitSeconds(0.5f); }
//   }
//   RoutineHandle h = FrameLoop::Instance()->Start(Blink(node));
//
// A routine runs up to its first co_await when started, then resumes from the frame
// loop when its wait is over. Stopping it (RoutineHandle::Stop, or the loop going
// away) destroys the coroutine at its suspension point, so locals are cleaned up.
// A routine must not touch objects that may be destroyed while it waits unless it
// holds a checked handle to them.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace Kestrix {

class Routine {
  public:
    struct promise_type {
        double wakeTime = 0;    // resume when the loop's time reaches this
        int64_t wakeFrame = 0;  // and the loop's frame number reaches this
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // A routine that throws is logged and ends; the loop destroys it.
        void unhandled_exception() noexcept;
        bool failed = false;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : _handle(handle) {}
    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (_handle) _handle.destroy();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (_handle) _handle.destroy();
    }

    Handle Release() { return std::exchange(_handle, nullptr); }

  private:
    Handle _handle;
};

// co_await WaitSeconds(s): resume once s seconds of frame time have passed
// (at the earliest on the next frame).
struct WaitSeconds {
    explicit WaitSeconds(float seconds) : seconds(seconds) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept;
    void await_resume() const noexcept {}
};

// co_await NextFrame(): resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept;
    void await_resume() const noexcept {}
};

class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<bool> running) : _running(std::move(running)) {}
    // True while the routine has not finished and was not stopped.
    bool Running() const {
        auto r = _running.lock();
        return r && *r;
    }
    void Stop() {
        if (auto r = _running.lock()) *r = false;
    }

  private:
    std::weak_ptr<bool> _running;
};

}  // namespace Kestrix
