#pragma once
// SdlWindow: the game's resizable window, its SDL renderer and its input.
//
// Events come out as plain values: pointer presses, moves and releases in output
// pixels (mouse and the first finger of a touch screen), keys, the back key
// (Escape), the app's pause and resume notices (focus lost or minimised, focus back
// or restored), size changes, the window's need of a fresh picture (exposed) and the
// request to quit. F11 toggles full screen here; leaving it restores the window's
// size from before, also where no window manager does.
//
// Thread safety: main thread only.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Device.h"
#include "platform/scene/Math.h"
#include "platform/sdl/Keys.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace Kestrix {

struct WindowEvent {
    enum class Type {
        PointerDown,
        PointerMove,
        PointerUp,
        Wheel,  // the mouse wheel turned, with the pointer at `point`
        KeyDown,
        Back,
        Pause,
        Resume,
        Resized,
        Exposed,  // the window's picture was lost or damaged: draw it again
        Quit
    };
    Type type = Type::Quit;
    Vec2 point;  // output pixels, for pointer events
    Key key = Key::Unknown;
    float notches = 0;  // Wheel: how far it turned; positive is away from the player

    WindowEvent(Type t, Vec2 p = {}, Key k = Key::Unknown) : type(t), point(p), key(k) {}  // NOLINT
};

class SdlWindow {
  public:
    static constexpr const char* LOG_TAG = "SdlWindow";

    struct Options {
        std::string title = "Kestrix";
        int width = 1136;  // window size in screen coordinates
        int height = 640;
        bool software = false;  // pin SDL's software renderer (reproducible pictures)
        bool hidden = false;
        // Refuse a video driver that shows nothing (offscreen, dummy) unless it was
        // asked for through SDL_VIDEODRIVER: a player must see the window.
        bool needsScreen = false;
        // Shrink the size (keeping its shape) to fit the display's usable area.
        bool fitDisplay = false;
    };

    // `width` x `height` scaled down, keeping its shape, to fit within `maxWidth` x
    // `maxHeight`; unchanged when it fits or the bounds are unknown (0 or less).
    static std::pair<int, int> FitWithin(int width, int height, int maxWidth, int maxHeight);

    // Opens the window; nullptr with `error` set when there is no display.
    static std::unique_ptr<SdlWindow> Open(const Options& options, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Events since the last call, in order.
    std::vector<WindowEvent> PollEvents();
    // Sleeps until an event arrives or `seconds` have passed (events stay queued).
    void WaitForEvent(double seconds);
    // The refresh rate of the window's display, frames per second (60 when unknown).
    int RefreshRate() const;

    SDL_Renderer* Renderer() const { return _renderer; }
    // The drawable area in pixels (can exceed the window size on high-density screens).
    int OutputWidth() const;
    int OutputHeight() const;
    // The screen the device class is judged on: the window's pixels and the display's dpi.
    Device::Screen Screen() const;
    bool VSync() const { return _vsync; }
    const std::string& RendererName() const { return _rendererName; }

    void Present();
    // Resizes the window (screen coordinates), as a player dragging its corner does.
    void SetSize(int width, int height);
    // Writes what has been drawn since the last Present as a PNG; false on failure.
    bool SaveScreenshot(const std::filesystem::path& file) const;
    void ToggleFullscreen();
    bool Fullscreen() const;

  private:
    SdlWindow() = default;
    void Translate(const SDL_Event& event, std::vector<WindowEvent>& out);
    void ToggleFullscreen(std::vector<WindowEvent>& out);
    Vec2 WindowToOutput(float x, float y) const;

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    bool _vsync = false;
    bool _fingerDown = false;
    int _windowedWidth = 0, _windowedHeight = 0;  // the size before full screen
    long long _finger = 0;
    std::string _rendererName;
};

// Writes the renderer's current target (read before presenting) as a PNG.
bool SaveRendererPng(SDL_Renderer* renderer, const std::filesystem::path& file);

}  // namespace Kestrix
