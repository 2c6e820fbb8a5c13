#pragma once
// The device and the application: screen, device class, build kind, version,
// language, opening URLs and quitting. The headless form is this class with its
// fields set by the caller; the window front end keeps them up to date.
#include <optional>
#include <string>

#include "platform/Event.h"
#include "platform/Singleton.h"

namespace Kestrix {

namespace Detail {
#ifdef KESTRIX_DEBUG_BUILD
inline constexpr bool COMPILED_AS_DEBUG = true;
#else
inline constexpr bool COMPILED_AS_DEBUG = false;
#endif
}  // namespace Detail

class Device : public ProcessWide<Device> {
  public:
    static constexpr const char* LOG_TAG = "Device";
    static constexpr int APP_VERSION = 55;

    struct Screen {
        int width = 1136;
        int height = 640;
        float dpi = 160;
    };

    virtual ~Device() = default;

    const Screen& GetScreen() const { return _screen; }
    void SetScreen(const Screen& screen) { _screen = screen; }

    // The part of the screen clear of notches and rounded corners, in pixels; the
    // whole screen unless the front end reports one.
    struct SafeArea {
        float x = 0, y = 0, width = 0, height = 0;
    };
    SafeArea GetSafeArea() const {
        if (_safeArea) return *_safeArea;
        return {0, 0, static_cast<float>(_screen.width), static_cast<float>(_screen.height)};
    }
    void SetSafeArea(std::optional<SafeArea> area) { _safeArea = area; }

    // Tablet test: longer side / shorter side below 1.7 and a diagonal above 6.5 inches.
    static bool IsTabletScreen(const Screen& screen);
    bool IsTablet() const { return _tabletOverride ? *_tabletOverride : IsTabletScreen(_screen); }
    // The process's device is a tablet (false when there is no device).
    static bool CurrentIsTablet() {
        const Device* device = TryInstance();
        return device && device->IsTablet();
    }
    void ForceTablet(bool tablet) { _tabletOverride = tablet; }

    // Whether this program was compiled as a debug build (CMake's Debug build type).
    static constexpr bool DEBUG_BUILD = Detail::COMPILED_AS_DEBUG;
    // Whether the running game counts as a debug build: developer switches act only
    // then. The app sets it to DEBUG_BUILD; tests set either to try both behaviours.
    bool IsDebugBuild() const { return _debugBuild; }
    void SetDebugBuild(bool debug) { _debugBuild = debug; }

    int AppVersion() const { return APP_VERSION; }
    // The operating system ("Linux 6.1.0-13-amd64") and the machine ("x86_64").
    static std::string OperatingSystem();
    static std::string Model();
    const std::string& Language() const { return _language; }
    void SetLanguage(std::string language) { _language = std::move(language); }

    // Opens a URL with the desktop's handler; headless only logs it. False on failure.
    virtual bool OpenUrl(const std::string& url);
    // Asks the application to quit at the end of the frame.
    void Quit() { _quitRequested = true; }
    bool QuitRequested() const { return _quitRequested; }

    // Life-cycle notices from the front end, raised on the main thread.
    Event<bool> ApplicationPause;  // true: sent to the background; false: back again
    Event<> BackKey;               // the device's back key (Escape on a desktop)

  private:
    Screen _screen;
    std::optional<SafeArea> _safeArea;
    std::optional<bool> _tabletOverride;
    bool _debugBuild = false;
    std::string _language = "en";
    bool _quitRequested = false;
};

}  // namespace Kestrix
