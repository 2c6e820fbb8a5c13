/*
 * Owns the single Api object, starts the layers beneath it in a fixed order and passes fatal
 * backend conditions to the listeners of ErrorEvent. DestroyInstance is registered with
 * ProcessState; after it, the next Instance() call makes a new object that Init can start again.
 */
#include "backend/Api.h"

#include "backend/BuildSettings.h"
#include "backend/Session.h"
#include "backend/TransactionManager.h"
#include "base/AppEvent.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/Cache.h"

namespace Kestrix {

const char* Api::ToString(ErrorNotification notification) {
    switch (notification) {
        case ErrorNotification::ErrorInvalidAppVersion:
            return "ErrorInvalidAppVersion";
        case ErrorNotification::ErrorInvalidApiVersion:
            return "ErrorInvalidApiVersion";
        case ErrorNotification::ErrorApiUnavailable:
            return "ErrorApiUnavailable";
        case ErrorNotification::ErrorNetworkUnavailable:
            return "ErrorNetworkUnavailable";
        case ErrorNotification::ErrorUnrecoverable:
            return "ErrorUnrecoverable";
    }
    return "?";
}

Api& Api::Instance() {
    if (!_instance) _instance.reset(new Api());
    return *_instance;
}

void Api::DestroyInstance() {
    _instance.reset();
    // The id is a static member and would outlive the instance, so it is cleared separately.
    ApplicationId.clear();
}

void Api::Init(std::string appId, std::function<void()> apiLoadedCallback) {
    if (_isInitialized) return;
    // The id and the callback are stored before the transaction layer starts, because its requests
    // carry the id and its configuration check leads to the callback.
    ApplicationId = std::move(appId);
    ApiLoaded = std::move(apiLoadedCallback);
    Cache::Init();
    TransactionManager::Instance().Init(BuildSettings::BaseUrl);
    Log::Tagged(LogLevel::Verbose, LOG_TAG, "SDK Initialized");
    AppEvent::Instance().InitializedZuApi();
    Session::ConditionallyTrackInstall();
    // Set last: if a step above throws, the flag stays false and a later call runs the steps
    // again.
    _isInitialized = true;
}

void Api::OnError(ErrorNotification notification) {
    Log::Tagged(LogLevel::Error, LOG_TAG,
                std::string("Api Notification ") + ToString(notification));
    ErrorEvent.Raise(notification);
}

namespace {
const ProcessState::Registration registration{"Api", ProcessState::RANK_BACKEND,
                                              &Api::DestroyInstance};
}  // namespace

}  // namespace Kestrix
