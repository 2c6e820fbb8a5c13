#pragma once
// Initialization: the ordered start-up — the core platform services one after the
// other (advertising, anonymous authentication, remote configuration), the session,
// the backend API with its configuration check, the game data, the version gate and
// the login — and the backend's fatal conditions turned into dialogs.
//
// Start() runs it; each step continues on a later frame of the main thread. The
// start-up stops for good after a core-service failure (an error line) or at the
// out-of-date dialog; backend errors on the way show the server-error dialog, whose
// retry resumes the stalled transaction, so the start-up continues where it stopped.
//
// One per start-up scene (Instance); main thread only.
#include <memory>
#include <string>

#include "backend/Api.h"
#include "platform/Container.h"
#include "platform/Event.h"
#include "platform/Log.h"
#include "platform/Singleton.h"

namespace Kestrix {

class AdService;
class AppAuth;
class AppConfig;

class Initialization : public ProcessWide<Initialization> {
  public:
    static constexpr const char* LOG_TAG = "Initialization";
    // The first build number the server's "minimum_app_version" shuts out.
    static constexpr int32_t OUT_OF_DATE_VERSION = 56;

    enum class State {
        NotStarted,
        CoreServices,
        SessionInitialized,
        ApiLoading,
        GameDataLoading,
        LoginRunning,
        CoreServicesFailed,
        OutOfDate,
    };

    // `logLevel`: the level the logger is set to as the start-up begins (Info, unless
    // the command line asks for another).
    explicit Initialization(Container& container, LogLevel logLevel = LogLevel::Info);

    void Start();
    State CurrentState() const { return _state; }

    // The listener on Api::ErrorEvent.
    void OnAppError(Api::ErrorNotification errorCode);

    // How long the need-to-shutdown path waits for the logout's answer before it quits.
    static constexpr float SHUTDOWN_LOGOUT_SECONDS = 3;

  private:
    void InitializeCoreServices();
    void OnCoreServicesReady(const std::string& failure);
    void InitializeGame();
    void OnApiLoaded();
    void OnGameDataLoaded();
    void Shutdown();

    std::shared_ptr<AdService> _ads;
    std::shared_ptr<AppAuth> _auth;
    std::shared_ptr<AppConfig> _config;
    LogLevel _logLevel;
    State _state = State::NotStarted;
    Subscription _appErrors;
    bool _quitting = false;
};

}  // namespace Kestrix
