#include "app/WindowApp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/DeveloperBuild.h"
#include "app/WindowSession.h"
#include "app/window/WindowGame.h"
#include "backend/Login.h"
#include "backend/Main.h"
#include "backend/StartupScene.h"
#include "platform/DeepLinks.h"
#include "platform/Paths.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/sdl/AudioOutput.h"
#include "platform/sdl/CanvasView.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"

namespace Kestrix {
namespace {

constexpr float FRAME_TIME = 1.0f / 60.0f;
// A frame that took longer (a stall, a dragged window) counts as this much game time.
constexpr float MAX_FRAME_TIME = 0.1f;
// How long a quit waits for the backend's answers to the last requests.
constexpr double MAX_QUIT_WAIT_SECONDS = 5;

std::filesystem::path SoundDirectory() {
    if (const char* dir = std::getenv("KESTRIX_SOUND_DIR"); dir && *dir) return dir;
    return KESTRIX_SOUND_DIR;
}

SdlWindow::Options WindowOptions(const CommandLine& cl) {
    SdlWindow::Options options;
    options.width = cl.windowWidth > 0 ? cl.windowWidth : 1136;
    options.height = cl.windowHeight > 0 ? cl.windowHeight : (cl.tablet ? 852 : 640);
    options.software = cl.software || !cl.screenshot.empty();
    options.needsScreen = cl.screenshot.empty();
    return options;
}

std::unique_ptr<SdlWindow> OpenWindow(const CommandLine& cl) {
    std::string error;
    auto window = SdlWindow::Open(WindowOptions(cl), error);
    // A screenshot needs no screen: without a display, draw offscreen.
    if (!window && !cl.screenshot.empty() && !std::getenv("SDL_VIDEODRIVER")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = SdlWindow::Open(WindowOptions(cl), error);
    }
    if (!window) {
        std::cerr << "kestrix: cannot open a window (" << error << ").\n"
                  << "There seems to be no display here. Play without one with\n"
                  << "  kestrix --headless --autoplay\n"
                  << "or give it a virtual display: xvfb-run -a kestrix\n";
    }
    return window;
}

int WriteScreenshot(const SdlWindow& window, const std::string& file) {
    if (!window.SaveScreenshot(file)) return 1;
    std::cout << "kestrix: wrote " << file << "\n";
    return 0;
}

// Waits for the next frame's time without a display's vertical sync. While answers
// from the backend are awaited, an answer ends the wait early: the next frame takes
// it at once instead of up to a frame later, so a start-up of several requests in a
// row is not paced by the frame rate. Frames still come at most every 4 ms, however
// busy the network is.
void WaitForNextFrame(std::chrono::steady_clock::time_point frameStart, CurlHttpClient* http) {
    using namespace std::chrono;
    const auto next = frameStart + microseconds(16'667);
    if (http && http->InFlight() > 0) {
        const auto left = duration_cast<milliseconds>(next - steady_clock::now());
        if (left.count() > 0) http->WaitForActivity(static_cast<int>(left.count()));
        std::this_thread::sleep_until(frameStart + milliseconds(4));
        return;
    }
    std::this_thread::sleep_until(next);
}

// Frames in real time until the player quits; with --screenshot, fixed frames as fast
// as they draw (the same picture every time) until the frame is written.
int Run(const CommandLine& cl, SdlWindow& window, WindowGame& game, WindowSession& session,
        CurlHttpClient* http) {
    const bool capturing = !cl.screenshot.empty();
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const float dt = capturing ? FRAME_TIME : std::chrono::duration<float>(now - last).count();
        last = now;
        if (!session.Frame(std::clamp(dt, 0.0f, MAX_FRAME_TIME))) return 0;
        if (capturing && game.loop.Time() >= cl.after)
            return WriteScreenshot(window, cl.screenshot);
        if (cl.startOnly && Main::StartGameSent()) {
            std::cout << "kestrix: started" << std::endl;
            return 0;
        }
        window.Present();
        if (!capturing && !window.VSync()) WaitForNextFrame(now, http);
    }
}

}  // namespace

int RunWindow(const CommandLine& cl, const AppSettings* startup) {
    auto window = OpenWindow(cl);
    if (!window) return 1;
    // A started-up game keeps its layout: the profile and content live in the game.
    const bool forced = cl.tablet || cl.phone || startup;

    WindowGame::Options options;
    options.tablet = cl.tablet || (!cl.phone && Device::IsTabletScreen(window->Screen()));
    options.seed = cl.seed;
    options.contentDir = Paths::ContentDirectory();
    options.contentFile =
        cl.content.empty() ? (options.contentDir / "static_data.json").string() : cl.content;
    options.language = cl.language.empty()
                           ? Localization::LanguageForLocale(Localization::DesktopLocale())
                           : cl.language;
    options.startUp = startup != nullptr;
    if (startup) options.dataDirectory = startup->dataDirectory;
    options.debugBuild = IsDeveloperBuild();
    SdlRenderer::Options look;
    look.artDir = options.contentDir / "art";
    look.fontFile = FontFileFor(options.language);
    SdlRenderer renderer(window->Renderer(), look);

    // One game per layout: when the player resizes the window into the other shape,
    // the game is built anew for it on the way back to the main menu.
    bool relaid = false;
    for (;;) {
        WindowGame game(options, std::make_unique<SdlAudioOutput>(SoundDirectory()));
        if (!game.ContentLoaded()) {
            std::cerr << "kestrix: could not read the content file " << options.contentFile << "\n";
            return 1;
        }
        game.device.SetScreen(window->Screen());
        WindowSession session(*window, game, renderer, cl.demo, !forced);
        std::unique_ptr<CurlHttpClient> http;
        std::unique_ptr<StartupScene> scene;
        if (startup) {
            // The start-up ends on the main menu (or the first-time tutorial).
            http = std::make_unique<CurlHttpClient>();
            scene = std::make_unique<StartupScene>(startup->StartupOptions());
            for (const auto& link : startup->links) DeepLinks::Receive(link);
            scene->Start();
        } else if (!relaid) {
            game.StartSoloRound(cl.debugRound);
        } else {
            game.ShowMainMenu();
        }
        const int result = Run(cl, *window, game, session, http.get());
        // What the player earned last is on its way to the backend: let it arrive.
        if (startup && !session.FinishPendingRequests(MAX_QUIT_WAIT_SECONDS))
            std::cerr << "kestrix: the backend did not answer the last requests in time\n";
        if (!session.RelayoutRequested()) return result;
        options.tablet = !options.tablet;
        relaid = true;
    }
}

}  // namespace Kestrix
