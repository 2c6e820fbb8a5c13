#include "app/WindowApp.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/WindowSession.h"
#include "app/window/WindowGame.h"
#include "backend/Login.h"
#include "backend/Main.h"
#include "backend/StartupScene.h"
#include "platform/DeepLinks.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/sdl/AudioOutput.h"
#include "platform/sdl/CanvasView.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"

namespace Kestrix {
namespace {

constexpr float FRAME_TIME = 1.0f / 60.0f;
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
    // The default size on a smaller screen shrinks to fit it; an asked-for size stays.
    options.fitDisplay = cl.windowWidth <= 0 && cl.screenshot.empty();
    return options;
}

// A word as the shell reads it back: quoted unless it is plain.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789-_./=:,+@%") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// This very program, by its full path where the system tells it.
std::string ThisProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return ShellWord(error ? std::string("kestrix") : self.string());
}

// This very program with its arguments, as a command to paste into a shell.
std::string ThisCommand() {
    std::string command = ThisProgram();
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    bool first = true;
    while (std::getline(in, arg, '\0')) {
        if (!first) command += " " + ShellWord(arg);
        first = false;
    }
    return command;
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
                  << "  " << ThisProgram() << " --headless --autoplay\n"
                  << "or give it a virtual display (xvfb-run comes with the packages xvfb and "
                     "xauth):\n"
                  << "  SDL_AUDIODRIVER=dummy xvfb-run -a -s \"-screen 0 1280x900x24\" "
                  << ThisCommand() << "\n";
    }
    return window;
}

int WriteScreenshot(const SdlWindow& window, const std::string& file) {
    if (!window.SaveScreenshot(file)) return 1;
    std::cout << "kestrix: wrote " << file << "\n";
    return 0;
}

// Real time, paced to the display, until the player quits (or, with --start-only,
// until the game has started); the frames wait on the backend's answers while some
// are awaited. With --screenshot, fixed frames as fast as they draw (the same picture
// every time) until the frame is written.
int Run(const CommandLine& cl, SdlWindow& window, WindowGame& game, WindowSession& session,
        CurlHttpClient* http) {
    auto started = [&cl] { return cl.startOnly && Main::StartGameSent(); };
    if (cl.screenshot.empty()) {
        if (http) {
            session.SetNetwork({[http] { return http->InFlight() > 0; },
                                [http](double seconds) {
                                    const int ms = static_cast<int>(seconds * 1000);
                                    if (ms > 0) http->WaitForActivity(ms);
                                }});
        }
        if (session.Run(0, started)) std::cout << "kestrix: started" << std::endl;
        return 0;
    }
    for (;;) {
        if (!session.Frame(FRAME_TIME)) return 0;
        if (game.loop.Time() >= cl.after) return WriteScreenshot(window, cl.screenshot);
        if (started()) {
            std::cout << "kestrix: started" << std::endl;
            return 0;
        }
        window.Present();
    }
}

}  // namespace

int RunWindow(const CommandLine& cl, const AppSettings* startup) {
    Memory::KeepLargeBuffersOffTheHeap();
    auto window = OpenWindow(cl);
    if (!window) return 1;
    // A started-up game keeps its layout: the profile and content live in the game.
    const bool forced = cl.tablet || cl.phone || startup;

    WindowGame::Options options;
    options.tablet = cl.tablet || (!cl.phone && Device::IsTabletScreen(window->Screen()));
    options.seed = cl.seed ? *cl.seed : Random::EntropySeed();
    options.contentDir = Paths::ContentDirectory();
    options.contentFile =
        cl.content.empty() ? (options.contentDir / "static_data.json").string() : cl.content;
    options.language = cl.language.empty()
                           ? Localization::LanguageForLocale(Localization::DesktopLocale())
                           : cl.language;
    options.startUp = startup != nullptr;
    if (startup) options.dataDirectory = startup->dataDirectory;
    options.debugBuild = Device::DEBUG_BUILD;
    SdlRenderer::Options look;
    look.artDir = options.contentDir / "art";
    look.fontFile = FontFileFor(options.language);
    look.numeralFontFile = NumeralFontFileFor(options.language);

    // One game per layout: when the player resizes the window into the other shape,
    // the game is built anew for it on the way back to the main menu. The renderer
    // too: its textures and fonts are at the old layout's sizes and would stay
    // resident beside the new ones.
    bool relaid = false;
    for (;;) {
        SdlRenderer renderer(window->Renderer(), look);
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
        if (scene) scene->SaveBeforeQuit();
        if (startup && !session.FinishPendingRequests(MAX_QUIT_WAIT_SECONDS))
            std::cerr << "kestrix: the backend did not answer the last requests in time\n";
        if (!session.RelayoutRequested()) return result;
        options.tablet = !options.tablet;
        relaid = true;
    }
}

}  // namespace Kestrix
