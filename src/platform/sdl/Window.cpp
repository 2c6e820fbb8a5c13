/*
 * Opens an SDL window with a renderer, turns SDL's events into WindowEvents and saves screenshots.
 * Open chooses between an accelerated renderer and SDL's software one: it may ask a child process
 * first, checks the renderer it got, and calls itself again with `software` set if OpenGL would
 * raster on the CPU. Pointer positions are reported in output pixels, which can differ from window
 * units on dense displays. PollEvents passes the queue through Translate, which remembers the
 * finger in play and handles F11 itself.
 */
#include "platform/sdl/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include <SDL.h>
#include <SDL_image.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Log.h"

namespace Kestrix {
namespace {

Key KeyFor(SDL_Keycode code) {
    switch (code) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_b:
            return Key::B;
        case SDLK_p:
            return Key::P;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Escape;
        default:
            break;
    }
    // Needs Digit1 to Digit8 to be consecutive in Key: SDLK_5 is four past SDLK_1 and so gives
    // Digit1 + 4. The keypad below maps to the same keys.
    if (code >= SDLK_1 && code <= SDLK_8) {
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (code - SDLK_1));
    }
    if (code >= SDLK_KP_1 && code <= SDLK_KP_8) {
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (code - SDLK_KP_1));
    }
    return Key::Unknown;
}

// Whether an accelerated renderer draws through an OpenGL that rasterizes on the CPU
// (Mesa's llvmpipe, softpipe or swrast, as on a virtual display): SDL's own software
// renderer is then faster, and needs some 90 MB less.
bool RastersOnTheCpu(const SDL_RendererInfo& info) {
    const std::string name = info.name ? info.name : "";
    // `rfind` at position 0 is a prefix test, so "opengl" and "opengles2" both pass. The GL query
    // below needs a current context, which SDL's GL renderers leave behind when created.
    if (name.rfind("opengl", 0) != 0 || !SDL_GL_GetCurrentContext()) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time, so the program need not link against a GL library.
    void* address = SDL_GL_GetProcAddress("glGetString");
    if (!address) return false;
    const auto getString = reinterpret_cast<GetString>(reinterpret_cast<uintptr_t>(address));
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
    // A null answer becomes an empty string below, which matches none of the names and so counts
    // as no.
    const unsigned char* text = getString(GL_RENDERER_NAME);
    const std::string renderer = text ? reinterpret_cast<const char*>(text) : "";
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (renderer.find(cpu) != std::string::npos) return true;
    }
    return false;
}

// Whether the accelerated renderer would raster on the CPU, asked of a child process:
// the question loads the GL driver, and Mesa's, LLVM above all, stays in memory for
// good once loaded (some 50 MB), so the game loads it only where it is worth it. The
// child gets a few seconds; without an answer, the accelerated renderer is tried.
bool ProbeRastersOnTheCpu() {
    const pid_t child = fork();
    // Without a child there is no answer, which counts as no.
    if (child < 0) return false;
    if (child == 0) {
        // Stays 0 unless every step works and the answer is yes, so a child that cannot open a
        // window or renderer reports no.
        int code = 0;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
            SDL_Renderer* renderer =
                probe ? SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED) : nullptr;
            SDL_RendererInfo info{};
            if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 && RastersOnTheCpu(info))
                code = 1;
        }
        // `_exit` skips the exit handlers and the buffered output copied from the parent, which
        // would otherwise run or be written twice. The window and renderer go with the process.
        _exit(code);
    }
    // Up to 500 polls, 10 ms apart, make about five seconds.
    for (int waited = 0; waited < 5000; waited += 10) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        // A child killed by a signal, as when the driver crashes, did not exit normally and so
        // counts as no.
        if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 1;
        if (done < 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child may hang inside the driver, so it is killed outright; the blocking wait then
    // collects it so that no zombie is left.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

}  // namespace

// Shrinks by one factor for both sides, so the proportions stay, and never enlarges. 1600 x 1200
// within 800 x 900 has factors 0.5 and 0.75; the smaller one gives 800 x 600. A limit of zero or
// less on either side means no fitting at all.
std::pair<int, int> SdlWindow::FitWithin(int width, int height, int maxWidth, int maxHeight) {
    if (maxWidth <= 0 || maxHeight <= 0 || (width <= maxWidth && height <= maxHeight))
        return {width, height};
    const double scale =
        std::min(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height);
    // Keeps a very thin size from vanishing: 10000 x 10 within 100 x 100 would have a height of
    // 0.1, cut to 0.
    return {std::max(1, static_cast<int>(width * scale)),
            std::max(1, static_cast<int>(height * scale))};
}

std::unique_ptr<SdlWindow> SdlWindow::Open(const Options& options, std::string& error) {
    // Where OpenGL would raster on the CPU, SDL's own software renderer is faster.
    // (Without a display there is nothing to ask.)
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    // Asked only while SDL's video is not yet up in this process, so that the fork does not copy a
    // live display connection. The call below has `software` set, skips this branch and cannot
    // recurse further.
    if (!options.software && display && !SDL_WasInit(SDL_INIT_VIDEO) && ProbeRastersOnTheCpu()) {
        Options software = options;
        software.software = true;
        return Open(software, error);
    }
    // The software renderer draws into the window's own surface, never through GL.
    if (options.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL counts these calls, and each success needs one SDL_QuitSubSystem. Until the SdlWindow
    // object exists the early return has to do that itself; afterwards the destructor does.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // A driver named in the environment is taken as a deliberate choice, even one without a
    // screen.
    if (options.needsScreen && !std::getenv("SDL_VIDEODRIVER")) {
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver == "offscreen" || driver == "dummy") {
            error = "no display; only the " + driver + " video driver is available";
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
    }
    auto [width, height] = std::pair{options.width, options.height};
    // The usable bounds leave out areas such as taskbars. If SDL cannot tell them, the size asked
    // for stands.
    SDL_Rect usable{};
    if (options.fitDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0)
        std::tie(width, height) = FitWithin(width, height, usable.w, usable.h);
    // From here each early return destroys this object, which closes whatever was made so far and
    // shuts the video subsystem down.
    std::unique_ptr<SdlWindow> window(new SdlWindow());
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window->_window) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window->_window, 320, 200);
    if (!options.software) {
        window->_renderer = SDL_CreateRenderer(
            window->_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        window->_vsync = window->_renderer != nullptr;
    }
    // Reached for the software option and also when no accelerated renderer could be made.
    if (!window->_renderer) {
        window->_renderer = SDL_CreateRenderer(window->_window, -1, SDL_RENDERER_SOFTWARE);
        window->_vsync = false;
    }
    if (!window->_renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(window->_renderer, &info);
    window->_rendererName = info.name ? info.name : "?";
    // Asking for vsync does not ensure it; the flags tell what the renderer really has.
    window->_vsync = window->_vsync && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    // Catches what the probe did not: it was skipped, or gave no answer in time.
    if (!options.software && RastersOnTheCpu(info)) {
        // The old window has to go first, so that its renderer and video subsystem are shut down
        // before the new call starts them again with the software hint set.
        window.reset();
        Options software = options;
        software.software = true;
        return Open(software, error);
    }
    // SDL reads this hint when a texture is created, so it must be set before the first one is
    // made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    Log::Tagged(LogLevel::Info, LOG_TAG,
                std::string("Window on the ") + SDL_GetCurrentVideoDriver() + " video driver, " +
                    window->_rendererName + " renderer");
    return window;
}

// The renderer draws into the window and so goes first. The last call balances the
// SDL_InitSubSystem in Open, and also runs when Open fails halfway.
SdlWindow::~SdlWindow() {
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SdlWindow::OutputWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    return w;
}

int SdlWindow::OutputHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    return h;
}

// In window units, not output pixels; on a dense display the output can be larger.
void SdlWindow::SetSize(int width, int height) {
    SDL_SetWindowSize(_window, width, height);
}

Device::Screen SdlWindow::Screen() const {
    Device::Screen screen;
    screen.width = OutputWidth();
    screen.height = OutputHeight();
    float dpi = 0;
    const int display = SDL_GetWindowDisplayIndex(_window);
    // Without a dpi from the display, a desktop's usual 96.
    screen.dpi = display >= 0 && SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0 && dpi > 0
                     ? dpi
                     : 96;
    return screen;
}

// With a window 800 units wide and an output of 1600 pixels, x = 100 becomes 200. A side reported
// as 0 leaves the coordinate unscaled.
Vec2 SdlWindow::WindowToOutput(float x, float y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    const float sx = ww > 0 ? static_cast<float>(OutputWidth()) / static_cast<float>(ww) : 1;
    const float sy = wh > 0 ? static_cast<float>(OutputHeight()) / static_cast<float>(wh) : 1;
    return {x * sx, y * sy};
}

// Given a null event, SDL leaves the one that ended the wait in the queue, so the next PollEvents
// still sees it. Waits under a millisecond are cut to 0 and return at once.
void SdlWindow::WaitForEvent(double seconds) {
    const int ms = static_cast<int>(seconds * 1000);
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

int SdlWindow::RefreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(_window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 60;
    // SDL reports 0 for an unknown rate; that and other values outside 20 to 500 become 60, so
    // callers can divide by the result.
    return mode.refresh_rate >= 20 && mode.refresh_rate <= 500 ? mode.refresh_rate : 60;
}

// Empties the queue in order. One SDL event can yield no WindowEvent, one, or two, as when F11
// leaves fullscreen.
std::vector<WindowEvent> SdlWindow::PollEvents() {
    std::vector<WindowEvent> events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event, events);
    return events;
}

void SdlWindow::Translate(const SDL_Event& e, std::vector<WindowEvent>& out) {
    using T = WindowEvent::Type;
    switch (e.type) {
        case SDL_QUIT:
            out.push_back(T::Quit);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; their copies as mouse events are dropped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            out.push_back(
                {e.type == SDL_MOUSEBUTTONDOWN ? T::PointerDown : T::PointerUp,
                 WindowToOutput(static_cast<float>(e.button.x), static_cast<float>(e.button.y))});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            out.push_back({T::PointerMove, WindowToOutput(static_cast<float>(e.motion.x),
                                                          static_cast<float>(e.motion.y))});
            break;
        case SDL_MOUSEWHEEL: {
            // The precise value carries fractions of a notch, as from touchpads; where it is 0 the
            // whole-notch value is used.
            const float turned =
                e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
            if (e.wheel.which == SDL_TOUCH_MOUSEID || turned == 0) break;  // sideways: no use
            // With the direction flipped SDL reports the opposite sign, so -1 becomes +1 and
            // `notches` means the same on every system.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            WindowEvent wheel{T::Wheel, WindowToOutput(static_cast<float>(e.wheel.mouseX),
                                                       static_cast<float>(e.wheel.mouseY))};
            wheel.notches = flip * turned;
            out.push_back(wheel);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // One finger at a time plays: the first down, until it is lifted.
            if (e.type == SDL_FINGERDOWN && _fingerDown) break;
            // Movement and lifting count only for the finger in play; those of other fingers are
            // dropped, as their press was.
            if (e.type != SDL_FINGERDOWN && (!_fingerDown || e.tfinger.fingerId != _finger)) break;
            // SDL gives finger positions as fractions of the window: 0.5 on an output 1600 pixels
            // wide is 800.
            const Vec2 p{e.tfinger.x * static_cast<float>(OutputWidth()),
                         e.tfinger.y * static_cast<float>(OutputHeight())};
            const T type = e.type == SDL_FINGERDOWN
                               ? T::PointerDown
                               : (e.type == SDL_FINGERUP ? T::PointerUp : T::PointerMove);
            // Movement keeps the finger in play; lifting it clears the flag, so the next finger to
            // go down takes over.
            _fingerDown = e.type != SDL_FINGERUP;
            _finger = e.tfinger.fingerId;
            out.push_back({type, p});
            break;
        }
        case SDL_KEYDOWN: {
            // Repeats are ignored, or holding the key would switch back and forth.
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                ToggleFullscreen(out);
                break;
            }
            const Key key = KeyFor(e.key.keysym.sym);
            // Escape and the back button go out as Back and never as KeyDown, once per press.
            if (key == Key::Escape || e.key.keysym.sym == SDLK_AC_BACK) {
                if (!e.key.repeat) out.push_back(T::Back);
                break;
            }
            if (key != Key::Unknown && !e.key.repeat) out.push_back({T::KeyDown, Vec2{}, key});
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // Minimizing can bring both events, so Pause may arrive twice in a row, and Resume
                // likewise; the receiver has to cope with repeats.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    out.push_back(T::Pause);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    out.push_back(T::Resume);
                    break;
                // Sent for size changes made by the program as well as by the user, so SetSize and
                // fullscreen switches are covered too.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.push_back(T::Resized);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                    out.push_back(T::Exposed);
                    break;
                default:
                    break;
            }
            break;
        // Mobile systems announce a move to the background this way.
        case SDL_APP_WILLENTERBACKGROUND:
            out.push_back(T::Pause);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            out.push_back(T::Resume);
            break;
        default:
            break;
    }
}

void SdlWindow::Present() {
    SDL_RenderPresent(_renderer);
}

bool SdlWindow::SaveScreenshot(const std::filesystem::path& file) const {
    return SaveRendererPng(_renderer, file);
}

bool SdlWindow::Fullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the bit of plain fullscreen, so this is true for both
    // kinds.
    return (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// The events from leaving fullscreen are dropped here; only the F11 path in Translate passes them
// on.
void SdlWindow::ToggleFullscreen() {
    std::vector<WindowEvent> ignored;
    ToggleFullscreen(ignored);
}

void SdlWindow::ToggleFullscreen(std::vector<WindowEvent>& out) {
    if (!Fullscreen()) {
        // Read before the switch, as afterwards this would give the fullscreen size and leaving
        // could not restore the old one.
        SDL_GetWindowSize(_window, &_windowedWidth, &_windowedHeight);
        SDL_SetWindowFullscreen(_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        // Nothing is pushed on entering; the new size is reported through SDL's own size event.
        return;
    }
    SDL_SetWindowFullscreen(_window, 0);
    // Without a window manager nobody gives the window its size back: the picture
    // would stay laid out for the whole screen and be cut. Ask for it, and lay out
    // and draw anew for whatever size the window has now.
    if (_windowedWidth > 0 && _windowedHeight > 0)
        SDL_SetWindowSize(_window, _windowedWidth, _windowedHeight);
    out.push_back(WindowEvent::Type::Resized);
    out.push_back(WindowEvent::Type::Exposed);
}

// Reads back what has been drawn so far. SDL leaves the back buffer undefined after a present, so
// call this when the frame is complete but not yet presented.
bool SaveRendererPng(SDL_Renderer* renderer, const std::filesystem::path& file) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return false;
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!shot) return false;
    // The surface's pitch is passed because rows can be padded: 5 pixels take 15 bytes, but SDL
    // aligns the row to 16.
    bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels,
                                   shot->pitch) == 0;
    // Skipped when reading failed, so no file is written from an unfilled surface and SDL_GetError
    // still names the first failure.
    if (ok) ok = IMG_SavePNG(shot, file.c_str()) == 0;
    if (!ok)
        Log::Tagged(LogLevel::Error, SdlWindow::LOG_TAG,
                    "Cannot write " + file.string() + ": " + SDL_GetError());
    SDL_FreeSurface(shot);
    return ok;
}

}  // namespace Kestrix
