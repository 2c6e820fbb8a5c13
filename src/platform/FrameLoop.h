#pragma once
// The frame loop and scheduler: the engine's clock for everything the game does.
//
// Each Tick(dt) advances game time by dt and then, in this order:
//   1. runs the tick subscribers by ascending order value (Main, the round
//      controller, the scene's components, the screen animator),
//   2. runs the delayed calls that are due,
//   3. resumes the routines whose wait is over.
// Work scheduled during a frame runs on a later frame at the earliest. Game time
// only moves when Tick is called, so tests and autoplay drive it by hand.
//
// Thread safety: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Event.h"
#include "platform/Routine.h"
#include "platform/Singleton.h"

namespace Kestrix {

// A scheduled call that can be cancelled; cancelling after it ran is harmless.
class DelayedCall {
  public:
    DelayedCall() = default;
    explicit DelayedCall(std::weak_ptr<bool> pending) : _pending(std::move(pending)) {}
    bool Pending() const {
        auto p = _pending.lock();
        return p && *p;
    }
    void Cancel() {
        if (auto p = _pending.lock()) *p = false;
    }

  private:
    std::weak_ptr<bool> _pending;
};

class FrameLoop : public ProcessWide<FrameLoop> {
  public:
    static constexpr const char* LOG_TAG = "FrameLoop";

    // Tick subscriber orders.
    static constexpr int ORDER_MAIN = 0;
    static constexpr int ORDER_ROUND = 10;
    static constexpr int ORDER_SCENE = 20;
    static constexpr int ORDER_ANIMATOR = 30;

    FrameLoop();
    ~FrameLoop();

    [[nodiscard]] Subscription OnTick(int order, std::function<void(float dt)> tick);
    DelayedCall Delay(float seconds, std::function<void()> call);
    DelayedCall CallNextFrame(std::function<void()> call) { return Delay(0, std::move(call)); }
    RoutineHandle Start(Routine routine);

    void Tick(float dt);

    double Time() const { return _time; }
    int64_t FrameCount() const { return _frame; }
    float LastFrameTime() const { return _lastDt; }
    size_t PendingCallCount() const;
    size_t RoutineCount() const { return _routines.size(); }

  private:
    struct Subscriber {
        int order;
        std::function<void(float)> tick;
        std::shared_ptr<bool> alive;
    };
    struct Call {
        double dueTime;
        int64_t scheduledFrame;
        std::function<void()> call;
        std::shared_ptr<bool> pending;
    };
    struct RunningRoutine {
        Routine::Handle handle;
        std::shared_ptr<bool> running;
    };

    void RunDueCalls();
    void ResumeRoutines();

    double _time = 0;
    int64_t _frame = 0;
    float _lastDt = 0;
    std::vector<std::shared_ptr<Subscriber>> _subscribers;  // sorted by order, stable
    std::vector<Call> _calls;
    std::vector<RunningRoutine> _routines;
};

}  // namespace Kestrix
