#pragma once
// Global: the process-wide hub — the current player profile and the events that
// every subsystem reaches.
//
// Class-level state; Reset() gives a fresh profile and drops every listener, for a
// new test world.
#include <memory>

#include "platform/Event.h"
#include "profile/UserData.h"

namespace Kestrix {

class Global {
  public:
    static constexpr const char* LOG_TAG = "GLOBAL";

    // The current profile: an empty one until login replaces it. Never null.
    static UserData& CurrentUserData() { return *_userData; }
    static void SetUserData(std::shared_ptr<UserData> userData);

    // Raised once when everything is loaded; its listeners finish their set-up.
    static Event<>& StartGame() { return *_startGame; }

    static void Reset();

  private:
    static inline std::shared_ptr<UserData> _userData = std::make_shared<UserData>();
    static inline std::unique_ptr<Event<>> _startGame = std::make_unique<Event<>>();
};

}  // namespace Kestrix
