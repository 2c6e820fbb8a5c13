#include "app/WindowApp.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/window/DemoPlayer.h"
#include "app/window/DialogOverlay.h"
#include "app/window/RoundKeys.h"
#include "app/window/RoundSummary.h"
#include "app/window/WindowGame.h"
#include "platform/Paths.h"
#include "platform/sdl/AudioOutput.h"
#include "platform/sdl/CanvasView.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"

namespace Kestrix {
namespace {

constexpr float FRAME_TIME = 1.0f / 60.0f;
// A frame that took longer (a stall, a dragged window) counts as this much game time.
constexpr float MAX_FRAME_TIME = 0.1f;

std::filesystem::path SoundDirectory() {
    if (const char* dir = std::getenv("KESTRIX_SOUND_DIR"); dir && *dir) return dir;
    return KESTRIX_SOUND_DIR;
}

std::filesystem::path FontFile() {
    if (const char* font = std::getenv("KESTRIX_FONT"); font && *font) return font;
    return KESTRIX_FONT_FILE;
}

SdlWindow::Options WindowOptions(const CommandLine& cl) {
    SdlWindow::Options options;
    options.width = cl.windowWidth > 0 ? cl.windowWidth : 1136;
    options.height = cl.windowHeight > 0 ? cl.windowHeight : (cl.tablet ? 852 : 640);
    options.software = cl.software || !cl.screenshot.empty();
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

// The loop of one window session: events, game time, drawing, pacing.
class Session {
  public:
    Session(const CommandLine& cl, SdlWindow& window, WindowGame& game, SdlRenderer& renderer)
        : _cl(cl), _window(window), _game(game), _renderer(renderer) {}

    int Run() {
        auto last = std::chrono::steady_clock::now();
        while (!_quit && !_game.device.QuitRequested()) {
            HandleEvents();
            const auto now = std::chrono::steady_clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            // Screenshots run on fixed frames, as fast as they draw: the same picture every time.
            if (Capturing()) dt = FRAME_TIME;
            _game.loop.Tick(std::clamp(dt, 0.0f, MAX_FRAME_TIME));
            Draw();
            if (Capturing() && _game.loop.Time() >= _cl.after) return WriteScreenshot();
            _window.Present();
            if (!Capturing() && !_window.VSync()) Pace(now);
        }
        return 0;
    }

  private:
    bool Capturing() const { return !_cl.screenshot.empty(); }

    CanvasView View() const {
        return CanvasView::Fit(_game.CanvasSize(), _window.OutputWidth(), _window.OutputHeight());
    }

    void HandleEvents() {
        using T = WindowEvent::Type;
        for (const WindowEvent& e : _window.PollEvents()) {
            Scene& scene = _game.scene;
            switch (e.type) {
                case T::PointerDown:
                    scene.PointerDown(View().ToCanvas(e.point));
                    break;
                case T::PointerMove:
                    scene.PointerMove(View().ToCanvas(e.point));
                    break;
                case T::PointerUp:
                    scene.PointerUp(View().ToCanvas(e.point));
                    break;
                case T::KeyDown:
                    _keys.OnKey(e.key);
                    break;
                case T::Back:
                    _game.device.BackKey.Raise();
                    break;
                case T::Pause:
                    _game.device.ApplicationPause.Raise(true);
                    break;
                case T::Resume:
                    _game.device.ApplicationPause.Raise(false);
                    break;
                case T::Resized:
                    _game.device.SetScreen(_window.Screen());
                    break;
                case T::Quit:
                    _quit = true;
                    break;
            }
        }
    }

    void Draw() { _renderer.Draw(_game.scene.BuildDrawList(), View()); }

    int WriteScreenshot() {
        if (!_window.SaveScreenshot(_cl.screenshot)) return 1;
        std::cout << "kestrix: wrote " << _cl.screenshot << "\n";
        return 0;
    }

    static void Pace(std::chrono::steady_clock::time_point frameStart) {
        const auto next = frameStart + std::chrono::microseconds(16'667);
        std::this_thread::sleep_until(next);
    }

  public:
    RoundKeys& Keys() { return _keys; }
    void RequestQuit() { _quit = true; }

  private:
    const CommandLine& _cl;
    SdlWindow& _window;
    WindowGame& _game;
    SdlRenderer& _renderer;
    RoundKeys _keys;
    bool _quit = false;
};

}  // namespace

int RunWindow(const CommandLine& cl) {
    auto window = OpenWindow(cl);
    if (!window) return 1;
    const bool tablet = cl.tablet || (!cl.phone && Device::IsTabletScreen(window->Screen()));

    WindowGame::Options options;
    options.tablet = tablet;
    options.seed = cl.seed;
    options.contentDir = Paths::ContentDirectory();
    options.contentFile =
        cl.content.empty() ? (options.contentDir / "static_data.json").string() : cl.content;
#ifdef KESTRIX_DEVELOPER_BUILD
    options.debugBuild = true;
#else
    options.debugBuild = false;
#endif
    WindowGame game(options, std::make_unique<SdlAudioOutput>(SoundDirectory()));
    if (!game.ContentLoaded()) {
        std::cerr << "kestrix: could not read the content file " << options.contentFile << "\n";
        return 1;
    }
    game.device.SetScreen(window->Screen());

    SdlRenderer::Options look;
    look.artDir = options.contentDir / "art";
    look.fontFile = FontFile();
    SdlRenderer renderer(window->Renderer(), look);

    Session session(cl, *window, game, renderer);
    Node& root = game.scene.Root();
    DialogOverlay::Install(root);
    RoundSummary& summary = RoundSummary::Install(root);
    summary.PlayAgain = [&game, cards = cl.debugRound] { game.StartSoloRound(cards); };
    summary.Quit = [&session] { session.RequestQuit(); };
    if (cl.demo) DemoPlayer::Install(root);
    Subscription back = game.device.BackKey.Subscribe([&session] { session.Keys().OnBack(); });
    Subscription pause = game.device.ApplicationPause.Subscribe(
        [&game](bool paused) { game.Controller().OnApplicationPause(paused); });

    game.StartSoloRound(cl.debugRound);
    return session.Run();
}

}  // namespace Kestrix
