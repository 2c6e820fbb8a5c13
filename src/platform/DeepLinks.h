#pragma once
// DeepLinks: the platform's deep-link service. Links arrive from outside (the command
// line's --link URL) and go to the handler the game registers at login; links that
// arrive before there is a handler wait for it (at most MAX_PENDING of them).
//
// Class-level state (registered with ProcessState), main thread only; Reset() empties it.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace Kestrix {

class DeepLinks {
  public:
    static constexpr size_t MAX_PENDING = 8;
    static constexpr size_t MAX_LINK_BYTES = 2048;
    using Handler = std::function<void(const std::string& link)>;

    static void Receive(std::string link) {
        if (link.size() > MAX_LINK_BYTES) return;
        if (State().handler) {
            State().handler(link);
            return;
        }
        if (State().pending.size() < MAX_PENDING) State().pending.push_back(std::move(link));
    }
    // Replaces the handler and gives it the links that waited.
    static void SetHandler(Handler handler) {
        State().handler = std::move(handler);
        if (!State().handler) return;
        auto pending = std::move(State().pending);
        State().pending.clear();
        for (const auto& link : pending) State().handler(link);
    }
    static void Reset() {
        State().handler = nullptr;
        State().pending.clear();
    }

  private:
    struct Data {
        Handler handler;
        std::deque<std::string> pending;
    };
    static Data& State();
};

}  // namespace Kestrix
