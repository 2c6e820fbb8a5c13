/*
 * Drives a FrameLoop by hand, passing the frame time to Tick, and checks what a frame runs and in
 * which order. Routines are coroutines advanced by the same ticks: Start hands one to the loop,
 * each co_await suspends it, and the RoutineHandle tells whether it still runs or stops it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FrameLoop.h"

namespace Kestrix {
namespace {

TEST(FrameLoop, TickSubscribersRunByOrderThenCallsThenRoutines) {
    FrameLoop loop;
    std::vector<std::string> seen;
    // Subscribed in the reverse of the expected order, so only the ORDER values can put main
    // before scene.
    auto late = loop.OnTick(FrameLoop::ORDER_SCENE, [&](float) { seen.push_back("scene"); });
    auto early = loop.OnTick(FrameLoop::ORDER_MAIN, [&](float) { seen.push_back("main"); });
    loop.CallNextFrame([&] { seen.push_back("call"); });
    loop.Tick(0.016f);
    EXPECT_EQ(seen, (std::vector<std::string>{"main", "scene", "call"}));
}

TEST(FrameLoop, DelayedCallRunsOnceItsTimeHasPassedAndCanBeCancelled) {
    FrameLoop loop;
    int fired = 0, cancelled = 0;
    loop.Delay(0.5f, [&] { ++fired; });
    DelayedCall c = loop.Delay(0.5f, [&] { ++cancelled; });
    c.Cancel();
    // 29 ticks of 1/60 s make about 0.483 s, short of the 0.5 s delay; the 30th reaches it, and
    // one more shows that the call does not repeat.
    for (int i = 0; i < 29; ++i) loop.Tick(1.0f / 60);
    EXPECT_EQ(fired, 0);
    loop.Tick(1.0f / 60);
    loop.Tick(1.0f / 60);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(c.Pending());
}

TEST(FrameLoop, ZeroDelayScheduledDuringAFrameRunsOnTheNextFrame) {
    FrameLoop loop;
    int frameOfCall = -1;
    auto sub = loop.OnTick(0, [&](float) {
        // FrameCount is already 1 inside the first tick, so the call is queued from within frame 1
        // and has to wait for frame 2.
        if (loop.FrameCount() == 1)
            loop.CallNextFrame([&] { frameOfCall = int(loop.FrameCount()); });
    });
    loop.Tick(0.1f);
    EXPECT_EQ(frameOfCall, -1);
    loop.Tick(0.1f);
    EXPECT_EQ(frameOfCall, 2);
}

TEST(FrameLoop, UnsubscribedTickStopsAtOnce) {
    FrameLoop loop;
    int ticks = 0;
    Subscription sub = loop.OnTick(0, [&](float) { ++ticks; });
    loop.Tick(0.1f);
    sub.Reset();
    loop.Tick(0.1f);
    EXPECT_EQ(ticks, 1);
}

// The counters are references held across suspensions, so they must outlive the routine.
Routine CountFrames(int& frames, float& waited) {
    co_await NextFrame();
    ++frames;
    co_await NextFrame();
    ++frames;
    co_await WaitSeconds(1.0f);
    waited = 1;
}

TEST(Routines, WaitForFramesAndSeconds) {
    FrameLoop loop;
    int frames = 0;
    float waited = 0;
    RoutineHandle h = loop.Start(CountFrames(frames, waited));
    EXPECT_EQ(frames, 0);
    loop.Tick(0.1f);
    EXPECT_EQ(frames, 1);
    loop.Tick(0.1f);
    EXPECT_EQ(frames, 2);
    // The one-second wait begins at the second tick: nine more make 0.9 s, and the tenth completes
    // it.
    for (int i = 0; i < 9; ++i) loop.Tick(0.1f);
    EXPECT_EQ(waited, 0);
    EXPECT_TRUE(h.Running());
    loop.Tick(0.1f);
    EXPECT_EQ(waited, 1);
    EXPECT_FALSE(h.Running());
    EXPECT_EQ(loop.RoutineCount(), 0u);
}

struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

Routine Forever(bool& destroyed) {
    // Lives in the coroutine frame. The loop below never ends, so the destructor can run only when
    // the suspended frame is destroyed.
    Guard guard{&destroyed};
    while (true) co_await NextFrame();
}

TEST(Routines, StoppingDestroysTheSuspendedRoutine) {
    FrameLoop loop;
    bool destroyed = false;
    RoutineHandle h = loop.Start(Forever(destroyed));
    loop.Tick(0.1f);
    h.Stop();
    loop.Tick(0.1f);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(h.Running());
}

}  // namespace
}  // namespace Kestrix
