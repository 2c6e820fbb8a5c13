/*
 * Takes the game from process start to login through a chain of callbacks, with _state recording
 * the stage reached. Advertising, authentication and configuration start one after another; then
 * come the session, the class registration, the backend API and the game data, whose minimum
 * version decides between login and the out-of-date dialog. When the game data is already loaded,
 * login follows the session directly. The callbacks capture `this`, so the object must live until
 * they have run.
 */
#include "backend/Initialization.h"

#include <exception>

#include "backend/AdService.h"
#include "backend/AppAuth.h"
#include "backend/AppConfig.h"
#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "backend/Login.h"
#include "backend/Main.h"
#include "backend/Session.h"
#include "backend/TransactionManager.h"
#include "gamedata/GameDataManager.h"
#include "platform/Device.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "profile/ObjectBase.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix {
namespace {

// A dialog whose accept and close buttons do the same.
void ShowDialog(DialogScreenType type, const std::function<void()>& action) {
    if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance()) {
        dialogs->ShowDialog(type, action, {}, {}, {}, {}, action);
    } else {
        // Without a dialog manager the action does not run; only the log shows that a dialog was
        // due.
        Log::Tagged(LogLevel::Error, Initialization::LOG_TAG,
                    std::string("No dialogs to show ") + ToString(type));
    }
}

// Runs `step`; a throw becomes the failure text handed to `failed`.
template <class Step, class Failed>
bool Guarded(Step&& step, Failed&& failed) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        // An empty what() becomes "unknown" because OnCoreServicesReady takes an empty text as
        // success.
        failed(std::string(e.what()).empty() ? std::string("unknown") : std::string(e.what()));
    } catch (...) {
        failed(std::string("unknown"));
    }
    return false;
}

}  // namespace

Initialization::Initialization(Container& container, LogLevel logLevel)
    : _ads(container.Resolve<AdService>()),
      _auth(container.Resolve<AppAuth>()),
      _config(container.Resolve<AppConfig>()),
      _logLevel(logLevel) {}

void Initialization::Start() {
    if (_state != State::NotStarted) return;
    Log::SetMinimumLevel(_logLevel);
    InitializeCoreServices();
}

void Initialization::InitializeCoreServices() {
    _state = State::CoreServices;
    if (!_ads || !_auth || !_config) {
        OnCoreServicesReady("a core service is missing from the container");
        return;
    }
    auto fail = [this](const std::string& why) { OnCoreServicesReady(why); };
    // A guard catches only what is thrown while its own step runs. The services call back on a
    // later frame, outside this try block, so each nested start needs its own guard. `fail` is
    // captured by value because this function has returned by then.
    Guarded(
        [this, fail] {
            _ads->Initialize([this, fail] {
                Guarded(
                    [this, fail] {
                        _auth->Initialize([this, fail] {
                            Guarded(
                                [this] {
                                    _config->Initialize([this] {
                                        // Advertising is switched on or off only here, once the
                                        // configuration values are current.
                                        _ads->SetEnabled(_config->AdEnabled());
                                        OnCoreServicesReady("");
                                    });
                                },
                                fail);
                        });
                    },
                    fail);
            });
        },
        fail);
}

void Initialization::OnCoreServicesReady(const std::string& failure) {
    // The first result decides: a service that throws after its callback has already led here
    // cannot change the outcome.
    if (_state != State::CoreServices) return;  // reported once
    if (!failure.empty()) {
        _state = State::CoreServicesFailed;
        Log::Tagged(LogLevel::Error, LOG_TAG,
                    "Failed to initialize core components. (reason=" + failure + ")");
        return;
    }
    // AuthId() throws until authentication has finished, so this must stay behind the success path
    // of the chain.
    Session::Init(_auth->AuthId());
    _state = State::SessionInitialized;
    InitializeGame();
    if (GameDataManager::IsDataLoaded(GameDataLoadedFlag::EverythingLoaded)) {
        _state = State::LoginRunning;
        Login::LoginPlayer();
        return;
    }
    Log::Tagged(LogLevel::Verbose, LOG_TAG, "************** Api.Instance.init **********");
    // Set before Init, so that the state OnApiLoaded sets is not overwritten when the callback
    // runs.
    _state = State::ApiLoading;
    Api::Instance().Init(BuildSettings::APPLICATION_ID, [this] { OnApiLoaded(); });
}

void Initialization::InitializeGame() {
    Log::Tagged(LogLevel::Verbose, LOG_TAG, "InitializeGame() called.");
    GameDataManager::ClearSessionData();
    ObjectBase::RegisterClasses();
    // Subscribed before Api::Init is called, so that errors from its first requests already find a
    // listener.
    _appErrors =
        Api::Instance().ErrorEvent.Subscribe([this](Api::ErrorNotification e) { OnAppError(e); });
}

void Initialization::OnApiLoaded() {
    _state = State::GameDataLoading;
    GameDataManager::LoadFromCloud([this] { OnGameDataLoaded(); });
}

void Initialization::OnGameDataLoaded() {
    // The limit itself is already out of date: with a limit of 5, a minimum of 4 goes on to login
    // and 5 does not. A missing global counts as 0.
    if (GameDataManager::GetGlobal<int32_t>("minimum_app_version", 0) < OUT_OF_DATE_VERSION) {
        _state = State::LoginRunning;
        // Installed before the login is queued, so that a user change made by the login reaches
        // the handler.
        Session::CurrentZUUserChanged = [] { Login::OnUserChanged(); };
        Main::Enqueue([](std::shared_ptr<void> obj) { Login::LoginPlayer(std::move(obj)); });
        return;
    }
    _state = State::OutOfDate;
    Log::Tagged(LogLevel::Verbose, LOG_TAG, "************** OUT OF DATE TITLE **********");
    ShowDialog(DialogScreenType::OutOfDate, [] { Global::RedirectToAppStore(); });
}

void Initialization::OnAppError(Api::ErrorNotification errorCode) {
    using N = Api::ErrorNotification;
    switch (errorCode) {
        case N::ErrorApiUnavailable:
        case N::ErrorNetworkUnavailable:
            // Both conditions may pass, so the dialog's buttons repeat the last transaction
            // instead of ending the game.
            ShowDialog(DialogScreenType::ErrorWithServers,
                       [] { TransactionManager::Instance().RetryLastTransaction(); });
            break;
        case N::ErrorInvalidApiVersion:
            ShowDialog(DialogScreenType::OutOfDate, [] { Global::RedirectToAppStore(); });
            break;
        case N::ErrorUnrecoverable:
            ShowDialog(DialogScreenType::NeedToShutdown, [this] { Shutdown(); });
            break;
        // No dialog here; Api::OnError has logged the notification before raising the event.
        case N::ErrorInvalidAppVersion:
            break;
    }
}

void Initialization::Shutdown() {
    // A second press or a repeated error does not start another logout.
    if (_quitting) return;
    _quitting = true;
    // Captures nothing, so it can still run after this object has gone. It is handed to both the
    // logout and the timer below, and whichever comes first closes the game.
    auto quit = [] {
        if (Device* device = Device::TryInstance()) device->Quit();
    };
    Session::Logout(quit);
    // A backend that no longer answers must not keep the game from closing.
    if (FrameLoop* loop = FrameLoop::TryInstance()) loop->Delay(SHUTDOWN_LOGOUT_SECONDS, quit);
}

}  // namespace Kestrix
