#pragma once
// Test and benchmark support: one start of the game in a window over a player's folder,
// as the window app makes it — the window game with the start-up under way (on the
// backend BuildSettings::BaseUrl names), its session in the given window and renderer,
// a person at the window (WindowPlayer) and the HTTP client the answers arrive through —
// torn down in the app's order when it goes. The journeys, the window's start-up test and
// the played-session benchmark start theirs through it; each keeps its own backend,
// window and way of quitting.
//
// Main thread only; one at a time in a process (the game's components are process-wide).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "WindowPlayer.h"
#include "backend/StartupScene.h"

namespace Kestrix {
class CurlHttpClient;
}

namespace Kestrix::Testing {

class GameInWindow {
  public:
    struct Options {
        std::filesystem::path dataDirectory;  // the player's folder: preferences, identity
        bool tablet = false;
        std::string language = "en";
        uint32_t seed = 1;
        bool debugBuild = true;  // the window game's developer switches
        // The start-up's own; its data folder is `dataDirectory`.
        StartupScene::Options startup;
    };

    // Makes the game and starts its start-up; `window` and `renderer` must outlive it.
    GameInWindow(SdlWindow& window, SdlRenderer& renderer, Options options);
    ~GameInWindow();
    GameInWindow(const GameInWindow&) = delete;
    GameInWindow& operator=(const GameInWindow&) = delete;

    // Frames until `done`, at most `seconds` of game time, each first waiting up to
    // `waitMs` for the backend's answers in flight.
    bool RunUntil(const std::function<bool()>& done, float seconds, int waitMs);
    // The dialog shown on top; None when there is none (or it is still coming in).
    DialogScreenType OpenDialog() const;
    // The player closes the window: the quit event, for the next frame to take.
    static void CloseWindow();

    WindowGame& Game() { return *_game; }
    WindowSession& Session() { return *_session; }
    WindowPlayer& Player() { return *_player; }
    CurlHttpClient& Http() { return *_http; }
    StartupScene& Startup() { return *_scene; }

  private:
    std::unique_ptr<WindowGame> _game;
    std::unique_ptr<WindowSession> _session;
    std::unique_ptr<WindowPlayer> _player;
    std::unique_ptr<CurlHttpClient> _http;
    std::unique_ptr<StartupScene> _scene;
};

// A fresh, empty folder under the system's temporary folder, removed when done.
struct TemporaryFolder {
    std::filesystem::path path;
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
};

}  // namespace Kestrix::Testing
