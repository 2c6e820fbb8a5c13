/*
 * Drives subscribers, delayed calls and suspended routines from Tick, each kept in its own list.
 * Every entry shares a bool with the handle given to the caller. Cancelling a subscriber or a call
 * only clears that bool, and a later sweep drops the entry, so a list is not altered under a
 * running loop. A waiting routine stores its wake time and frame in its promise, which
 * ResumeRoutines compares with the loop's clock.
 */
#include "platform/FrameLoop.h"

#include <algorithm>

#include "platform/Guard.h"

namespace Kestrix {

void Routine::promise_type::unhandled_exception() noexcept {
    failed = true;
    // Rethrows the current exception inside Guarded so that it gets logged; the failed flag then
    // tells the loop to destroy the routine.
    Guarded("routine", [] { throw; });
}

void WaitSeconds::await_suspend(Routine::Handle handle) const noexcept {
    auto& promise = handle.promise();
    FrameLoop* loop = FrameLoop::TryInstance();
    promise.wakeTime = (loop ? loop->Time() : 0) + seconds;
    // The extra frame makes even a zero or negative wait last until the next Tick.
    promise.wakeFrame = (loop ? loop->FrameCount() : 0) + 1;
}

void NextFrame::await_suspend(Routine::Handle handle) const noexcept {
    auto& promise = handle.promise();
    FrameLoop* loop = FrameLoop::TryInstance();
    promise.wakeTime = 0;
    promise.wakeFrame = (loop ? loop->FrameCount() : 0) + 1;
}

FrameLoop::FrameLoop() = default;

FrameLoop::~FrameLoop() {
    for (auto& r : _routines) {
        *r.running = false;
        r.handle.destroy();
    }
    for (auto& c : _calls) *c.pending = false;
    for (auto& s : _subscribers) *s->alive = false;
}

Subscription FrameLoop::OnTick(int order, std::function<void(float dt)> tick) {
    auto alive = std::make_shared<bool>(true);
    auto sub = std::make_shared<Subscriber>(Subscriber{order, std::move(tick), alive});
    // upper_bound places a new subscriber after those of equal order, so they run in subscription
    // order.
    auto pos = std::upper_bound(_subscribers.begin(), _subscribers.end(), sub,
                                [](const auto& a, const auto& b) { return a->order < b->order; });
    _subscribers.insert(pos, std::move(sub));
    std::weak_ptr<bool> weak = alive;
    return Subscription([weak] {
        if (auto a = weak.lock()) *a = false;
    });
}

DelayedCall FrameLoop::Delay(float seconds, std::function<void()> call) {
    auto pending = std::make_shared<bool>(true);
    _calls.push_back({_time + std::max(0.0f, seconds), _frame, std::move(call), pending});
    return DelayedCall(pending);
}

RoutineHandle FrameLoop::Start(Routine routine) {
    auto handle = routine.Release();
    auto running = std::make_shared<bool>(true);
    if (!handle) {
        *running = false;
        return RoutineHandle(running);
    }
    handle.resume();
    // A routine that ends or fails before its first wait is destroyed here and never enters the
    // list.
    if (handle.done() || handle.promise().failed) {
        handle.destroy();
        *running = false;
        return RoutineHandle(running);
    }
    _routines.push_back({handle, running});
    return RoutineHandle(running);
}

size_t FrameLoop::PendingCallCount() const {
    return static_cast<size_t>(
        std::count_if(_calls.begin(), _calls.end(), [](const Call& c) { return *c.pending; }));
}

void FrameLoop::Tick(float dt) {
    _lastDt = dt;
    _time += dt;
    ++_frame;

    std::erase_if(_subscribers, [](const auto& s) { return !*s->alive; });
    // Snapshot: subscribers added while ticking run from the next frame.
    const auto snapshot = _subscribers;
    for (const auto& s : snapshot) {
        if (*s->alive) Guarded("frame tick", [&] { s->tick(dt); });
    }
    RunDueCalls();
    ResumeRoutines();
}

void FrameLoop::RunDueCalls() {
    std::erase_if(_calls, [](const Call& c) { return !*c.pending; });
    std::vector<Call> due;
    for (auto it = _calls.begin(); it != _calls.end();) {
        // A call made with Delay(0) during frame 5 has scheduledFrame 5 and so runs in frame 6.
        // The 1e-9 absorbs rounding in the summed frame times.
        if (it->scheduledFrame < _frame && it->dueTime <= _time + 1e-9) {
            // Due calls are moved out before any runs, because a call may use Delay and so grow
            // _calls.
            due.push_back(std::move(*it));
            it = _calls.erase(it);
        } else {
            ++it;
        }
    }
    // Earliest first; calls due at the same time keep the order they were made in.
    std::stable_sort(due.begin(), due.end(),
                     [](const Call& a, const Call& b) { return a.dueTime < b.dueTime; });
    for (auto& c : due) {
        if (!*c.pending) continue;  // cancelled by an earlier call this frame
        *c.pending = false;
        Guarded("delayed call", c.call);
    }
}

void FrameLoop::ResumeRoutines() {
    // Routines started while resuming are appended and wait for the next frame.
    const size_t count = _routines.size();
    // Goes by index and copies the handle and flag, since a resumed routine may call Start and
    // reallocate the vector.
    for (size_t i = 0; i < count; ++i) {
        auto handle = _routines[i].handle;
        auto running = _routines[i].running;
        if (!*running || !handle) continue;
        const auto& promise = handle.promise();
        if (_frame < promise.wakeFrame || _time + 1e-9 < promise.wakeTime) continue;
        handle.resume();
        if (handle.done() || handle.promise().failed) *running = false;
    }
    // Destroys finished and failed routines, and those whose flag was cleared while they waited,
    // once no routine is being resumed from the loop above.
    std::erase_if(_routines, [](RunningRoutine& r) {
        if (*r.running) return false;
        r.handle.destroy();
        return true;
    });
}

}  // namespace Kestrix
