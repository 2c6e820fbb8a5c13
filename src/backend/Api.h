#pragma once
// Api: the game's entry to its backend — start-up of the transaction layer with the
// application id, and the error notifications that the rest of the game turns into
// dialogs.
//
// One instance, created on first use; main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/Event.h"

namespace Kestrix {

class Api {
  public:
    static constexpr const char* LOG_TAG = "ZUAPI";

    // Fatal backend conditions, raised through ErrorEvent.
    enum class ErrorNotification {
        ErrorInvalidAppVersion = 0,
        ErrorInvalidApiVersion = 1,
        ErrorApiUnavailable = 2,
        ErrorNetworkUnavailable = 3,
        ErrorUnrecoverable = 4,
    };
    static const char* ToString(ErrorNotification notification);

    static Api& Instance();
    static Api* TryInstance() { return _instance.get(); }
    static void DestroyInstance();

    // The application id sent with every request (18 decimal digits).
    static inline std::string ApplicationId;

    // Once: stores the id and the callback, empties the object cache, starts the
    // transaction layer on BuildSettings::BaseUrl (which fetches and checks the
    // configuration) and tracks the install. Later calls do nothing.
    void Init(std::string appId, std::function<void()> apiLoadedCallback);
    // Logs the notification and raises ErrorEvent with it.
    void OnError(ErrorNotification notification);

    bool IsInitialized() const { return _isInitialized; }

    // Runs once the configuration check has passed.
    std::function<void()> ApiLoaded;
    Event<ErrorNotification> ErrorEvent;

  private:
    Api() = default;

    bool _isInitialized = false;
    static inline std::unique_ptr<Api> _instance;
};

}  // namespace Kestrix
