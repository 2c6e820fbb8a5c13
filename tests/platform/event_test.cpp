/*
 * Checks that raising an Event calls its listeners in order, and that a listener can leave through
 * its Subscription, through RemoveAllListeners or in the middle of a raise.
 */
#include <gtest/gtest.h>

#include "platform/Event.h"

namespace Kestrix {
namespace {

TEST(Event, ListenersRunInSubscriptionOrderUntilUnsubscribed) {
    Event<int> event;
    std::vector<int> seen;
    Subscription a = event.Subscribe([&](int v) { seen.push_back(v); });
    Subscription b = event.Subscribe([&](int v) { seen.push_back(v * 10); });
    event.Raise(1);
    a.Reset();
    event.Raise(2);
    // Raise(1) pushes 1 and then 1 * 10; with a reset, Raise(2) reaches only b and pushes 20.
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 20}));
}

TEST(Event, ListenerRemovedDuringARaiseIsNotCalledAfterwards) {
    Event<> event;
    int second = 0;
    // Declared ahead of the first listener, which resets it by reference before the second
    // listener's turn comes.
    Subscription b;
    Subscription a = event.Subscribe([&] { b.Reset(); });
    b = event.Subscribe([&] { ++second; });
    event.Raise();
    EXPECT_EQ(second, 0);
}

TEST(Event, SubscriptionOutlivingItsEventIsHarmless) {
    Subscription s;
    {
        Event<> event;
        s = event.Subscribe([] {});
    }
    s.Reset();
    SUCCEED();
}

TEST(Event, RemoveAllListenersDropsEveryone) {
    Event<> event;
    int calls = 0;
    Subscription s = event.Subscribe([&] { ++calls; });
    event.RemoveAllListeners();
    event.Raise();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(event.ListenerCount(), 0u);
}

}  // namespace
}  // namespace Kestrix
