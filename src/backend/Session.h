#pragma once
// Session: the stored login — the ids of the player's two persistent objects, the
// logged-in application user — and the install bookkeeping.
//
// This holds what the transaction layer and the object store need from the session:
// forgetting a login that the server refused, the install flag, and the current
// user whose id the access lists name. Login and registration build on it.
//
// Class-level state, main thread only; Reset() empties it for a fresh test world.
#include <optional>
#include <string>

#include "profile/Value.h"

namespace Kestrix {

class Session {
  public:
    static constexpr const char* LOG_TAG = "Session";
    static constexpr const char* APP_USER_ID_KEY = "ZULAppUserId";
    static constexpr const char* USER_DATA_ID_KEY = "ZULUserDataId";
    static constexpr const char* INSTALL_TRACKED_KEY = "zu_install_tracked";

    // Clears the current user and loads the stored ids (when the keys exist).
    static void Init(std::string authId);
    // Both stored ids are non-empty.
    static bool IsSessionValid();
    // Forgets the stored login: empty text under the two id keys and the token key
    // (saved at once), empty ids, and an empty transaction token.
    static void RemoveCachedAccessToken();
    // Sets "zu_install_tracked" to 1 (and saves) on the first start of an install.
    static void ConditionallyTrackInstall();

    // The logged-in application user, or none. (Its class, AppUser, derives from
    // ObjectBase; this holder is typed as the base.)
    static inline ObjectPtr CurrentUser;
    // The current user's server id, or none when nobody is logged in.
    static std::optional<std::string> CurrentUserId();

    static const std::string& AuthId() { return _authId; }
    static const std::string& AppUserId() { return _appUserId; }
    static const std::string& UserDataId() { return _userDataId; }

    static void Reset();

  private:
    static inline std::string _authId;
    static inline std::string _appUserId;
    static inline std::string _userDataId;
};

}  // namespace Kestrix
