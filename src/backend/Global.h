#pragma once
// Global: the process-wide hub — the current player profile and account, the store
// manager, the events that every subsystem reaches, and a few utility operations
// (store pages, random picks, deep links).
//
// Class-level state; Reset() gives a fresh profile and drops every listener, for a
// new test world.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/MainMenuSelect.h"
#include "base/Value.h"
#include "gamedata/Store.h"
#include "platform/Event.h"
#include "platform/Random.h"
#include "profile/AppUser.h"

namespace Kestrix {

class UserData;

class Global {
  public:
    static constexpr const char* LOG_TAG = "GLOBAL";
    static constexpr const char* SPIN_FOR_CHIPS_LINK = "spinforchips";
    static constexpr const char* VISIT_STORE_LINK = "visitstore";

    // The current profile: an empty one until login replaces it. Never null.
    static UserData& CurrentUserData();
    static void SetUserData(std::shared_ptr<UserData> userData);
    static std::shared_ptr<UserData> SharedUserData() { return _userData; }

    // The logged-in application user, or nullptr before login.
    static AppUser* CurrentAppUser() { return _appUser.get(); }
    static std::shared_ptr<AppUser> SharedAppUser() { return _appUser; }
    static void SetAppUser(std::shared_ptr<AppUser> appUser) { _appUser = std::move(appUser); }

    // Raised once when everything is loaded; its listeners finish their set-up.
    static Event<>& StartGame() { return *_startGame; }
    static Event<>& ItemPurchased() { return *_itemPurchased; }
    static Event<>& StoreLoaded() { return *_storeLoaded; }
    static Event<MainMenuSelect>& MainMenuSelectEvent() { return *_mainMenuSelect; }
    static Event<Store::ShopSelectEnum>& ShopSelect() { return *_shopSelect; }

    // The game's page in the store, and its review page.
    static void RedirectToAppStore();
    static void RedirectToAppStoreRatings();
    // The store's current version number of the game (global
    // "current_app_version_android").
    static int32_t GetAppVersion();

    // A uniformly chosen element; `list` must not be empty.
    template <class T>
    static const T& GetRandomElement(const std::vector<T>& list) {
        return list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())))];
    }
    // A key chosen uniformly by reservoir sampling; empty text for an empty map.
    template <class V>
    static std::string PickRandomProperty(const std::map<std::string, V>& map) {
        std::string choice;
        int n = 0;
        for (const auto& entry : map) {
            ++n;
            if (Random::Value() < 1.0f / static_cast<float>(n)) choice = entry.first;
        }
        return choice;
    }

    // An incoming deep link: the deep-link base URL is stripped from `link`, and what
    // remains chooses the action ("spinforchips", "visitstore"; anything else: none).
    static void DeepLinkCallback(const std::string& link);

    static void Reset();

  private:
    static std::shared_ptr<UserData> _userData;  // defined with UserData, in Global.cpp
    static inline std::shared_ptr<AppUser> _appUser;
    static inline std::unique_ptr<Event<>> _startGame = std::make_unique<Event<>>();
    static inline std::unique_ptr<Event<>> _itemPurchased = std::make_unique<Event<>>();
    static inline std::unique_ptr<Event<>> _storeLoaded = std::make_unique<Event<>>();
    static inline std::unique_ptr<Event<MainMenuSelect>> _mainMenuSelect =
        std::make_unique<Event<MainMenuSelect>>();
    static inline std::unique_ptr<Event<Store::ShopSelectEnum>> _shopSelect =
        std::make_unique<Event<Store::ShopSelectEnum>>();
};

}  // namespace Kestrix
