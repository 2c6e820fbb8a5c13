/*
 * Logs the player in, either by fetching the two stored objects again or by registering the
 * device, and holds the resulting pair in class-level state. Init comes first, because it supplies
 * the identity that registration and logout send and the ids that automatic login fetches. Both
 * routes end in PostLoginUser, which announces the login once both halves of the pair are set.
 * Logout and a failed automatic login share RemoveCachedAccessToken, which wipes the login in the
 * store and in memory.
 */
#include "backend/Session.h"

#include "backend/TransactionManager.h"
#include "base/AppEvent.h"
#include "gamedata/GameDataManager.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/AppUser.h"
#include "profile/Cache.h"
#include "profile/ObjectBase.h"
#include "profile/UserData.h"

namespace Kestrix {
namespace {

const char* const REGISTER_FAILED = "Didn't receive correct response from server";

// The profile's link to its user (UserData.User).
void LinkProfileToUser(const ObjectPtr& userData, const ObjectPtr& user) {
    // Does nothing when the first object is not a UserData; when the second is not an AppUser, the
    // failed cast leaves the link null.
    if (auto profile = std::dynamic_pointer_cast<UserData>(userData))
        profile->User = std::dynamic_pointer_cast<AppUser>(user);
}

}  // namespace

void Session::Init(std::string authId) {
    CurrentUser.reset();
    CurrentUserData.reset();
    _authId = std::move(authId);
    // After a logout the keys still exist but hold empty text, so the ids load as empty and
    // IsSessionValid stays false. Without a store the ids keep the values they had.
    if (KeyValueStore* store = KeyValueStore::TryInstance()) {
        if (store->HasKey(APP_USER_ID_KEY)) _appUserId = store->GetString(APP_USER_ID_KEY);
        if (store->HasKey(USER_DATA_ID_KEY)) _userDataId = store->GetString(USER_DATA_ID_KEY);
    }
}

bool Session::IsSessionValid() {
    return !_appUserId.empty() && !_userDataId.empty();
}

void Session::TryAutoLogin(LoginCallback callback) {
    if (!IsSessionValid()) {
        callback(false);
        return;
    }
    // The profile is requested from inside the user's answer, so the two fetches run one after the
    // other and the callback fires once, on whichever path ends the login.
    ObjectBase::GetFromId(
        _appUserId, AppUser::CLASS_NAME, false, [callback](ObjectPtr user, const Error&) {
            if (!user || user->ClassName != AppUser::CLASS_NAME) {
                Log::Tagged(LogLevel::Warning, LOG_TAG,
                            "The stored application user is gone; registering anew");
                RemoveCachedAccessToken();
                callback(false);
                return;
            }
            CurrentUser = user;
            ObjectBase::GetFromId(
                _userDataId, UserData::CLASS_NAME, [callback](ObjectPtr userData, const Error&) {
                    if (!userData || userData->ClassName != UserData::CLASS_NAME) {
                        Log::Tagged(LogLevel::Warning, LOG_TAG,
                                    "The stored profile is gone; registering anew");
                        RemoveCachedAccessToken();
                        // The user was set before the profile was asked for; without this reset,
                        // CurrentUserId would name a user although the login failed.
                        CurrentUser.reset();
                        callback(false);
                        return;
                    }
                    CurrentUserData = userData;
                    PostLoginUser();
                    callback(true);
                });
        });
}

// The callback carries no result: it runs after a success, a refusal or an error alike, so the
// caller learns the outcome from the session state, such as CurrentUser.
void Session::LoginWithDevice(const std::string& name, bool numbers,
                              std::function<void()> callback) {
    Log::Tagged(LogLevel::Info, LOG_TAG, "Registering this device");
    ValueMap user;
    user.Set("anon", _authId);
    user.Set("game", name);
    user.Set("include_numbers", numbers);
    ValueMap credentials;
    // The identity travels one level down, as {"user": {"anon": ..., "game": ...,
    // "include_numbers": ...}}.
    credentials.Set("user", Value(std::move(user)));
    AuthenticateUserWithCredentials(
        std::move(credentials), TransServiceType::UserRegister,
        [callback = std::move(callback)](std::optional<ValueMap>, const Error&) {
            if (callback) callback();
        });
}

// The callback sees one of three outcomes: no data and the error when the transaction failed, the
// answer as it came when it does not report success, or whatever OnRegistered makes of a success.
// Any service sent through here must therefore answer a success with the two registration objects.
void Session::AuthenticateUserWithCredentials(ValueMap credentials, TransServiceType serviceId,
                                              CredentialsCallback callback) {
    TransactionManager::Instance().Request(
        serviceId, std::move(credentials), [callback](TransactionResponse response) {
            if (response.Error.IsError()) {
                if (callback) callback(std::nullopt, response.Error);
                return;
            }
            const ValueMap data = response.Data.value_or(ValueMap());
            const Value* success = data.Find("success");
            // Only a boolean true counts as success; a missing member, a number 1 or the text
            // "true" takes the refusal path.
            if (!success || !success->IsBool() || !success->AsBool()) {
                // Refused (or an answer that does not say): passed on as it came.
                if (callback) callback(data, response.Error);
                return;
            }
            OnRegistered(data, callback);
        });
}

void Session::OnRegistered(const ValueMap& data, const CredentialsCallback& callback) {
    ObjectPtr user, userData;
    try {
        if (const Value* v = data.Find("app_user")) user = ObjectBase::UpdateOrCreateObject(*v);
        if (const Value* v = data.Find("user_data"))
            userData = ObjectBase::UpdateOrCreateObject(*v);
    } catch (const std::exception& e) {
        // The first object may already have been built when the second one throws, so both are
        // dropped and the check below rejects the whole answer.
        Log::Tagged(LogLevel::Error, LOG_TAG, std::string("Registration answer: ") + e.what());
        user.reset();
        userData.reset();
    }
    // The null tests come first because the later ones dereference the pointers. Both ids must be
    // present, since they are stored below as the key to the next automatic login.
    if (!user || !userData || user->ClassName != AppUser::CLASS_NAME ||
        userData->ClassName != UserData::CLASS_NAME || !user->Id || !userData->Id) {
        Log::Tagged(LogLevel::Warning, LOG_TAG, std::string("Registration: ") + REGISTER_FAILED);
        if (callback)
            callback(std::nullopt, Error(ToCode(ErrorCodes::InvalidData), REGISTER_FAILED));
        return;
    }
    // From here on the order matters: the link, the stored ids and the current pair are all in
    // place before PostLoginUser lets listeners look at them.
    LinkProfileToUser(userData, user);
    _appUserId = *user->Id;
    _userDataId = *userData->Id;
    if (KeyValueStore* store = KeyValueStore::TryInstance()) {
        store->SetString(APP_USER_ID_KEY, _appUserId);
        store->SetString(USER_DATA_ID_KEY, _userDataId);
        store->Save();
    }
    CurrentUser = user;
    CurrentUserData = userData;
    PostLoginUser();
    if (callback) {
        ValueMap result;
        result.Set("success", true);
        // Find cannot return null here, as both objects were built from these same members.
        result.Set("app_user", *data.Find("app_user"));
        result.Set("user_data", *data.Find("user_data"));
        callback(std::move(result), Error());
    }
}

// An incomplete pair is announced to nobody. Otherwise the game data flag is raised first, then
// the application event, and the single replaceable hook runs last.
void Session::PostLoginUser() {
    if (!CurrentUser || !CurrentUserData) return;
    GameDataManager::NotifyLoaded(GameDataLoadedFlag::UserDataLoaded);
    AppEvent::Instance().UserLoggedIn();
    if (CurrentZUUserChanged) CurrentZUUserChanged();
}

void Session::Logout(std::function<void()> done) {
    ValueMap params;
    params.Set("anon", _authId);
    // The answer is not inspected, so a logout request that fails still forgets the login on this
    // device. Until it arrives, the pair and the ids stay as they were.
    TransactionManager::Instance().Request(TransServiceType::SessionLogout, std::move(params),
                                           [done = std::move(done)](TransactionResponse) {
                                               RemoveCachedAccessToken();
                                               Cache::Clear();
                                               CurrentUser.reset();
                                               CurrentUserData.reset();
                                               if (done) done();
                                           });
}

void Session::RemoveCachedAccessToken() {
    if (KeyValueStore* store = KeyValueStore::TryInstance()) {
        store->SetString(APP_USER_ID_KEY, "");
        store->SetString(USER_DATA_ID_KEY, "");
        store->SetString(TransactionManager::TOKEN_KEY, "");
        store->Save();
    }
    // The memory copies are cleared even when there is no store, so IsSessionValid is false
    // straight afterwards in either case.
    _appUserId.clear();
    _userDataId.clear();
    TransactionManager::Token.clear();
}

void Session::ConditionallyTrackInstall() {
    KeyValueStore* store = KeyValueStore::TryInstance();
    // A key never written reads as 0 and lets the first call through; once the 1 is saved, later
    // calls return here.
    if (!store || store->GetInt(INSTALL_TRACKED_KEY, 0) != 0) return;
    store->SetInt(INSTALL_TRACKED_KEY, 1);
    store->Save();
}

std::optional<std::string> Session::CurrentUserId() {
    if (!CurrentUser) return std::nullopt;
    return CurrentUser->Id;
}

// Clears memory only: the stored ids and the transaction token are left alone, so a later Init can
// load the same login again.
void Session::Reset() {
    CurrentUser.reset();
    CurrentUserData.reset();
    CurrentZUUserChanged = nullptr;
    _authId.clear();
    _appUserId.clear();
    _userDataId.clear();
}

namespace {
// Hands Reset to ProcessState during static initialization, before any session is used.
const ProcessState::Registration registration{"Session", ProcessState::RANK_BACKEND,
                                              &Session::Reset};
}  // namespace

}  // namespace Kestrix
