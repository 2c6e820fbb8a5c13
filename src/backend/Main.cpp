/*
 * Collects work from the rest of the game and performs it at one fixed point of the frame. Enqueue
 * and the back-key listener only record what is wanted; Update, called by the FrameLoop tick,
 * carries it out. The queue and the start flag are shared at class level, so they outlast a single
 * Main, while the pending key press and the selected menu belong to the instance.
 */
#include "backend/Main.h"

#include "backend/CrashReporting.h"
#include "gamedata/GameDataManager.h"
#include "platform/Device.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/ScreenManager.h"

namespace Kestrix {

// Built on first use, so Enqueue works before any Main exists, even during static initialization.
std::deque<std::pair<Main::Action, std::shared_ptr<void>>>& Main::FunctionQueue() {
    static std::deque<std::pair<Action, std::shared_ptr<void>>> queue;
    return queue;
}

Main::Main(bool debugBuild) {
    if (!debugBuild) Log::SetEnabled(false);
    // Every error line of the log becomes a non-fatal crash report.
    _errorListener =
        Log::AddErrorListener([](std::string_view line) { CrashReporting::ReportNonFatal(line); });
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        _tick = loop->OnTick(FrameLoop::ORDER_MAIN, [this](float dt) { Update(dt); });
    }
    if (Device* device = Device::TryInstance()) {
        // Only noted here and handled at the end of Update, after the queued functions. Several
        // presses within one frame count as one.
        _backKey = device->BackKey.Subscribe([this] { _backPressed = true; });
    }
    _menuSelect = Global::MainMenuSelectEvent().Subscribe([this](MainMenuSelect s) { _menu = s; });
}

Main::~Main() {
    // The log knows this listener only by its id. If it stayed, the next Main would add a second
    // one and each error line would be reported twice.
    Log::RemoveErrorListener(_errorListener);
}

void Main::Enqueue(Action action, std::shared_ptr<void> argument) {
    FunctionQueue().emplace_back(std::move(action), std::move(argument));
}

void Main::Enqueue(std::function<void()> action) {
    // The lambda takes an argument, so it matches only the Action overload and this call does not
    // recurse.
    Enqueue([action = std::move(action)](std::shared_ptr<void>) { action(); });
}

void Main::Update(float /*dt*/) {
    Global::CurrentUserData().RefreshUI();
    if (!_startGameSent && GameDataManager::IsDataLoaded(GameDataLoadedFlag::EverythingLoaded)) {
        // Set before raising, so a listener that leads back into Update cannot raise the signal
        // again.
        _startGameSent = true;
        Log::Tagged(LogLevel::Info, LOG_TAG, "StartGame");
        Global::StartGame().Raise();
        Global::StartGame().RemoveAllListeners();
    }
    auto& queue = FunctionQueue();
    while (!queue.empty()) {
        // The entry is moved out and removed before it runs, so the action may queue more work or
        // clear the queue. An action that always queues itself again would keep this loop from
        // ending.
        auto [action, argument] = std::move(queue.front());
        queue.pop_front();
        if (action) action(argument);
    }
    if (_backPressed) {
        _backPressed = false;
        HandleBackKey();
    }
}

void Main::HandleBackKey() {
    DialogScreenManager* dialogs = DialogScreenManager::TryInstance();
    if (dialogs && dialogs->GetActiveDialog()) {
        dialogs->OnDialogButtonClick(KestrixButtonType::DialogClose);
        return;
    }
    // Asks through a dialog and does not quit by itself; without a dialog manager the key does
    // nothing.
    auto exitApp = [dialogs] {
        if (dialogs) dialogs->ShowDialog(DialogScreenType::ExitApp);
    };
    ScreenManager* screens = ScreenManager::TryInstance();
    // Without a screen manager this value leads to the default case, the exit question.
    const KestrixScreenType screen =
        screens ? screens->CurrentScreenType() : KestrixScreenType::NoNextScreen;
    switch (screen) {
        case KestrixScreenType::MainMenu:
            switch (_menu) {
                case MainMenuSelect::Solo_SelectCard:
                case MainMenuSelect::Achievements:
                case MainMenuSelect::Collectables:
                case MainMenuSelect::Settings:
                    // The constructor's listener hears this too and sets _menu to Solo, so the
                    // next press on the main menu asks about leaving.
                    Global::MainMenuSelectEvent().Raise(MainMenuSelect::Solo);
                    break;
                default:
                    exitApp();
            }
            return;
        case KestrixScreenType::Game: {
            GameController* controller = GameController::TryInstance();
            if (controller && controller->IsPlaying()) {
                // The key is ignored during a tutorial: no sound, pause or dialog.
                if (controller->CurrentTutorial()) return;
                if (AudioEngine* audio = AudioEngine::TryInstance())
                    audio->PlaySoundEffect("click");
                controller->Pause();
                if (dialogs) dialogs->ShowDialog(DialogScreenType::MessageGameExit);
            } else {
                exitApp();
            }
            return;
        }
        case KestrixScreenType::SocialVs:
            if (screens)
                screens->ShowScreen(KestrixScreenType::MainMenu,
                                    TransitionSlideDirection::FromRight);
            return;
        case KestrixScreenType::PostGame:
            if (PostGameDismiss) PostGameDismiss();
            return;
        default:
            exitApp();
    }
}

// Queued functions are dropped without being run.
void Main::Reset() {
    FunctionQueue().clear();
    _startGameSent = false;
    PostGameDismiss = nullptr;
}

namespace {
const ProcessState::Registration registration{"Main", ProcessState::RANK_BACKEND, &Main::Reset};
}  // namespace

}  // namespace Kestrix
