#pragma once
// Global: the process-wide hub — the current player profile, the logged-in
// application user and the events that every subsystem reaches.
//
// Class-level state; Reset() gives a fresh profile and drops every listener, for a
// new test world.
#include <cstdint>
#include <memory>

#include "gamedata/Store.h"
#include "platform/Event.h"
#include "profile/AppUser.h"
#include "profile/UserData.h"

namespace Kestrix {

// A main-menu selection.
enum class MainMenuSelect : int32_t {
    Social = 0,
    Solo = 1,
    Solo_SelectCard = 2,
    Shop = 3,
    Achievements = 4,
    Collectables = 5,
    Settings = 6,
};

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
    // A main-menu sub-menu is asked for; the main menu switches to it while enabled.
    static Event<MainMenuSelect>& MainMenuSelectEvent() { return *_mainMenuSelect; }
    // A shop tab is asked for; the shop sub-menu follows it while shown.
    static Event<Store::ShopSelectEnum>& ShopSelect() { return *_shopSelect; }

    static void Reset();

  private:
    static inline std::shared_ptr<UserData> _userData = std::make_shared<UserData>();
    static inline std::shared_ptr<AppUser> _appUser;
    static inline std::unique_ptr<Event<>> _startGame = std::make_unique<Event<>>();
    static inline std::unique_ptr<Event<MainMenuSelect>> _mainMenuSelect =
        std::make_unique<Event<MainMenuSelect>>();
    static inline std::unique_ptr<Event<Store::ShopSelectEnum>> _shopSelect =
        std::make_unique<Event<Store::ShopSelectEnum>>();
};

}  // namespace Kestrix
