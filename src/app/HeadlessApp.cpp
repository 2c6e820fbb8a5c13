#include "app/HeadlessApp.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "autoplay/GameWiring.h"
#include "backend/Main.h"
#include "backend/TransactionManager.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/DeepLinks.h"
#include "platform/Device.h"
#include "platform/FrameLoop.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/scene/Scene.h"
#include "round/RoundTemplates.h"
#include "social/ProfileSocialHost.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreenManager.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/ShellTemplates.h"

namespace Kestrix {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr float MAX_FRAME_TIME = 0.1f;
// A dialog waits this long before its default button is pressed: a server-error
// dialog then retries about once a second, not in a tight loop.
constexpr float DIALOG_ANSWER_SECONDS = 1.0f;
// At a quit, how long the backend has to answer the requests still queued (the window's
// quit waits as long).
constexpr double QUIT_WAIT_SECONDS = 5.0;

// Presses the default button of a dialog that has been open for a while.
class DialogAnswerer {
  public:
    // Call once per frame. The frame that first sees a dialog only logs it and zeroes the timer;
    // later frames add `dt` until the wait is reached. A dialog that is already closing is left
    // alone, so it can't be pressed twice.
    void Update(float dt, DialogScreenManager& dialogs) {
        DialogScreen* top = dialogs.GetActiveDialog();
        if (top && top->Closing()) return;
        if (top != _dialog.Get()) {
            _dialog = top;
            _open = 0;
            if (top) {
                Log::Tagged(LogLevel::Info, "HeadlessApp",
                            std::string("Dialog ") + ToString(top->Type) +
                                ": nobody to answer here; pressing its default button");
            }
            return;
        }
        if (!top || (_open += dt) < DIALOG_ANSWER_SECONDS) return;
        // Forgetting the dialog before the press makes one that is still open, or reopened, count
        // as new on the next frame, so it gets a full wait again rather than a press every frame.
        _dialog = nullptr;
        dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
    }

  private:
    Ref<DialogScreen> _dialog;
    float _open = 0;
};

}  // namespace

int RunHeadlessStartup(const CommandLine& cl, const AppSettings& settings) {
    const auto started = SteadyClock::now();
    FrameLoop loop;
    Scene scene;
    FileKeyValueStore store(settings.dataDirectory / "preferences.json", FileSystem::Posix());
    MemoryAssetStore assets(true);
    HeadlessAudioOutput audioOutput;
    Device device;
    device.SetDebugBuild(settings.debugBuild);
    device.ForceTablet(cl.tablet);
    scene.Root().size = cl.tablet ? Vec2{1136, 852} : Vec2{1136, 640};
    GameWiring wiring;
    ScreenManager screens;
    DialogScreenManager dialogs;
    AudioEngine audio;
    Localization localization;
    localization.Load(Paths::ContentDirectory() / "strings", device.Language());
    CurlHttpClient http;
    ShellTemplates::Install(scene.Root(), cl.tablet);
    RoundTemplates::InstallRound(scene.Root(), cl.tablet);

    ProfileSocialHost social;
    StartupScene startup(settings.StartupOptions());
    for (const auto& link : settings.links) DeepLinks::Receive(link);
    startup.Start();

    DialogAnswerer answerer;
    std::optional<SteadyClock::time_point> startedGame, quitting;
    // A quit sends what the start-up changed in the profile that no save has carried
    // yet (first-time items, flags, the settled upgrade bonus), as the window's quit
    // does, and lets the requests still queued finish.
    auto quit = [&] {
        if (!quitting) {
            quitting = SteadyClock::now();
            startup.SaveBeforeQuit();
        }
    };
    auto last = SteadyClock::now();
    for (;;) {
        const auto now = SteadyClock::now();
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), MAX_FRAME_TIME);
        last = now;
        loop.Tick(dt);
        answerer.Update(dt, dialogs);
        if (device.QuitRequested()) quit();
        if (Main::StartGameSent() && !startedGame) {
            startedGame = SteadyClock::now();
            const double seconds = std::chrono::duration<double>(*startedGame - started).count();
            if (cl.startOnly)
                std::cout << "kestrix: started; the start-up took " << seconds << " s" << std::endl;
        }
        if (cl.startOnly && startedGame) quit();
        if (quitting) {
            TransactionManager* transactions = TransactionManager::TryInstance();
            const bool idle = !transactions || (transactions->QueueLength() == 0 &&
                                                !transactions->CurrentTransaction());
            if (idle) return 0;
            if (std::chrono::duration<double>(SteadyClock::now() - *quitting).count() >
                QUIT_WAIT_SECONDS) {
                std::cerr << "kestrix: the backend did not answer the last requests in time\n";
                return 0;
            }
        }
        if (startup.initialization->CurrentState() == Initialization::State::CoreServicesFailed) {
            std::cerr << "kestrix: the game could not start its core services (see the log)\n";
            return 1;
        }
        if (http.InFlight() > 0) {
            http.WaitForActivity(16);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

}  // namespace Kestrix
