#include "backend/Session.h"

#include "backend/TransactionManager.h"
#include "platform/KeyValueStore.h"
#include "profile/ObjectBase.h"

namespace Kestrix {

void Session::Init(std::string authId) {
    CurrentUser.reset();
    _authId = std::move(authId);
    if (KeyValueStore* store = KeyValueStore::TryInstance()) {
        if (store->HasKey(APP_USER_ID_KEY)) _appUserId = store->GetString(APP_USER_ID_KEY);
        if (store->HasKey(USER_DATA_ID_KEY)) _userDataId = store->GetString(USER_DATA_ID_KEY);
    }
}

bool Session::IsSessionValid() {
    return !_appUserId.empty() && !_userDataId.empty();
}

void Session::RemoveCachedAccessToken() {
    if (KeyValueStore* store = KeyValueStore::TryInstance()) {
        store->SetString(APP_USER_ID_KEY, "");
        store->SetString(USER_DATA_ID_KEY, "");
        store->SetString(TransactionManager::TOKEN_KEY, "");
        store->Save();
    }
    _appUserId.clear();
    _userDataId.clear();
    TransactionManager::Token.clear();
}

void Session::ConditionallyTrackInstall() {
    KeyValueStore* store = KeyValueStore::TryInstance();
    if (!store || store->GetInt(INSTALL_TRACKED_KEY, 0) != 0) return;
    store->SetInt(INSTALL_TRACKED_KEY, 1);
    store->Save();
}

std::optional<std::string> Session::CurrentUserId() {
    if (!CurrentUser) return std::nullopt;
    return CurrentUser->Id;
}

void Session::Reset() {
    CurrentUser.reset();
    _authId.clear();
    _appUserId.clear();
    _userDataId.clear();
}

}  // namespace Kestrix
