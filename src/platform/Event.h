#pragma once
// Synchronous events with subscription handles.
//
// Raise() calls every listener in subscription order, on the caller's thread.
// A Subscription unsubscribes when destroyed or reset; listeners may subscribe or
// unsubscribe (themselves or others) while the event is being raised: a listener
// removed during a raise is not called afterwards, one added is called from the
// next raise on. An Event may be destroyed before its subscriptions.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Kestrix {

class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : _cancel(std::exchange(other._cancel, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            _cancel = std::exchange(other._cancel, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (auto cancel = std::exchange(_cancel, nullptr)) cancel();
    }
    bool Active() const { return static_cast<bool>(_cancel); }

  private:
    std::function<void()> _cancel;
};

template <class... Args>
class Event {
  public:
    using Listener = std::function<void(Args...)>;

    Event() : _state(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription Subscribe(Listener listener) {
        auto slot = std::make_shared<Slot>(Slot{std::move(listener), true});
        _state->slots.push_back(slot);
        std::weak_ptr<State> weakState = _state;
        std::weak_ptr<Slot> weakSlot = slot;
        return Subscription([weakState, weakSlot] {
            auto state = weakState.lock();
            auto s = weakSlot.lock();
            if (!state || !s) return;
            s->alive = false;
            std::erase(state->slots, s);
        });
    }

    void Raise(Args... args) {
        auto snapshot = _state->slots;  // listeners may change the list
        for (auto& slot : snapshot) {
            if (slot->alive) slot->listener(args...);
        }
    }

    // Drops every listener; their subscriptions become no-ops.
    void RemoveAllListeners() {
        for (auto& slot : _state->slots) slot->alive = false;
        _state->slots.clear();
    }

    size_t ListenerCount() const { return _state->slots.size(); }

  private:
    struct Slot {
        Listener listener;
        bool alive;
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> slots;
    };
    std::shared_ptr<State> _state;
};

}  // namespace Kestrix
