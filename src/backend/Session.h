#pragma once
// Session: the stored login — the ids of the player's two persistent objects, the
// logged-in pair (application user and profile) — automatic login, device
// registration, logout and the install bookkeeping.
//
// A player never signs in by hand: the first start registers the device's anonymous
// identity ("user.register"), which creates the two objects and returns a token;
// their ids are stored, and every later start fetches both objects again.
//
// Class-level state, main thread only; Reset() empties it for a fresh test world.
#include <functional>
#include <optional>
#include <string>

#include "backend/ErrorCodes.h"
#include "backend/TransServiceType.h"
#include "base/TransactionResponse.h"
#include "base/Value.h"

namespace Kestrix {

class Session {
  public:
    static constexpr const char* LOG_TAG = "Session";
    static constexpr const char* APP_USER_ID_KEY = "ZULAppUserId";
    static constexpr const char* USER_DATA_ID_KEY = "ZULUserDataId";
    static constexpr const char* INSTALL_TRACKED_KEY = "zu_install_tracked";

    using LoginCallback = std::function<void(bool success)>;
    using CredentialsCallback =
        std::function<void(std::optional<ValueMap> data, const Error& error)>;

    // Clears the current pair, keeps `authId` and loads the stored ids (when the keys
    // exist).
    static void Init(std::string authId);
    // Both stored ids are non-empty.
    static bool IsSessionValid();
    // Fetches the stored pair (not from the cache); `callback(success)`. A stored id
    // whose object is gone forgets the login.
    static void TryAutoLogin(LoginCallback callback);
    // Registers the device identity under `name`; `callback` (may be empty) runs when
    // the answer has been handled.
    static void LoginWithDevice(const std::string& name, bool numbers,
                                std::function<void()> callback);
    // Sends `credentials` as the parameters of `serviceId`; callback(data, error).
    static void AuthenticateUserWithCredentials(ValueMap credentials, TransServiceType serviceId,
                                                CredentialsCallback callback);
    // "session.logout"; once answered, the login, the object cache and the current
    // pair are forgotten. `done` (may be empty) runs then.
    static void Logout(std::function<void()> done = nullptr);
    // Forgets the stored login: empty text under the two id keys and the token key
    // (saved at once), empty ids, and an empty transaction token.
    static void RemoveCachedAccessToken();
    // Sets "zu_install_tracked" to 1 (and saves) on the first start of an install.
    static void ConditionallyTrackInstall();

    // The logged-in application user, or none.
    static inline ObjectPtr CurrentUser;
    // The logged-in profile, or none.
    static inline ObjectPtr CurrentUserData;
    // Run after every completed login.
    static inline std::function<void()> CurrentZUUserChanged;
    // The current user's server id, or none when nobody is logged in.
    static std::optional<std::string> CurrentUserId();

    static const std::string& AuthId() { return _authId; }
    static const std::string& AppUserId() { return _appUserId; }
    static const std::string& UserDataId() { return _userDataId; }

    static void Reset();

  private:
    static void PostLoginUser();
    static void OnRegistered(const ValueMap& data, const CredentialsCallback& callback);

    static inline std::string _authId;
    static inline std::string _appUserId;
    static inline std::string _userDataId;
};

}  // namespace Kestrix
