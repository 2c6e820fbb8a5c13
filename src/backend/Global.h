#pragma once
// Global: the process-wide hub — the current player profile, the logged-in
// application user and the events that every subsystem reaches.
//
// Class-level state; Reset() gives a fresh profile and drops every listener, for a
// new test world.
#include <memory>

#include "platform/Event.h"
#include "profile/AppUser.h"
#include "profile/UserData.h"

namespace Kestrix {

class Global {
  public:
    static constexpr const char* LOG_TAG = "GLOBAL";

    // The current profile: an empty one until login replaces it. Never null.
    static UserData& CurrentUserData() { return *_userData; }
    static void SetUserData(std::shared_ptr<UserData> userData);
    static std::shared_ptr<UserData> SharedUserData() { return _userData; }

    // The logged-in application user, or nullptr before login.
    static AppUser* CurrentAppUser() { return _appUser.get(); }
    static std::shared_ptr<AppUser> SharedAppUser() { return _appUser; }
    static void SetAppUser(std::shared_ptr<AppUser> appUser) { _appUser = std::move(appUser); }

    // Raised once when everything is loaded; its listeners finish their set-up.
    static Event<>& StartGame() { return *_startGame; }

    static void Reset();

  private:
    static inline std::shared_ptr<UserData> _userData = std::make_shared<UserData>();
    static inline std::shared_ptr<AppUser> _appUser;
    static inline std::unique_ptr<Event<>> _startGame = std::make_unique<Event<>>();
};

}  // namespace Kestrix
