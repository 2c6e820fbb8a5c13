#pragma once
// Test support: the game as a player starts it — its own backend (the server library
// in this process over a SQLite file in the player's data folder), the start-up, the
// window's session in an offscreen window — started, quit and started again over the
// same folder, with a person at the window (WindowPlayer) whose every action is an SDL
// mouse or key event.
//
// Every wait is bounded in game time. Before each frame the answers in flight are awaited
// (at most MAX_ANSWER_SECONDS of real time), so the backend's speed never moves the game's
// time: a run with a seed plays the same on a busy machine as on a free one.
//
// Main thread only; one JourneyGame at a time in a process (the game's components are
// process-wide).
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "GameInWindow.h"
#include "WindowPlayer.h"
#include "platform/Log.h"

namespace Kestrix {
class SdlRenderer;
class SdlWindow;
namespace Server {
class Backend;
}
}  // namespace Kestrix

namespace Kestrix::Testing {

// What a player was shown as done and must find again at the next start.
struct Kept {
    bool consent = false;       // the analytics consent answered
    bool tutorialDone = false;  // the first-time round finished
    int level = 0, xp = 0, chips = 0, coins = 0, keys = 0, spins = 0;
    int games = 0;  // social games, the one of a versus round under way among them
    std::map<std::string, bool> switches;  // the settings' switches

    bool operator==(const Kept&) const = default;
    nlohmann::json ToJson() const;
    static Kept FromJson(const nlohmann::json& json);
    // The signed-in player's, as the game holds it now.
    static Kept Now();
};
std::ostream& operator<<(std::ostream& out, const Kept& kept);

class JourneyGame {
  public:
    struct Options {
        std::filesystem::path dataDirectory;  // the player's folder: database, preferences
        bool tablet = false;
        std::string language = "en";
        uint32_t seed = 1;
    };

    static constexpr double MAX_ANSWER_SECONDS = 10;
    static constexpr int WAIT_SLICE_MS = 5;

    explicit JourneyGame(Options options);
    ~JourneyGame();
    JourneyGame(const JourneyGame&) = delete;
    JourneyGame& operator=(const JourneyGame&) = delete;

    // One start of the game over the player's folder: the backend, the game, the
    // start-up under way. False (with `error`) when the backend did not start.
    bool Start(std::string& error);
    // The player closes the window: the app's quit — the last changes sent, their
    // answers awaited — then everything torn down. False when the last saves were not
    // answered in time.
    bool Quit();
    bool Started() const { return _run != nullptr; }

    // One frame, after a short wait for answers in flight; false once the game has quit.
    bool Frame();
    // Frames (answers arriving between them) until `done`, at most `seconds` of game time.
    bool RunUntil(const std::function<bool()>& done, float seconds = 30);
    // Frames for `seconds` of game time.
    void Wait(float seconds);
    // Until no request is queued or under way (at most `seconds`).
    bool Settle(float seconds = 30);
    static bool TransactionsIdle();

    WindowPlayer& Player() { return _run->Player(); }
    WindowGame& Game() { return _run->Game(); }
    WindowSession& Session() { return _run->Session(); }
    SdlWindow& Window() { return *_window; }
    // Every line the game and its backend client logged since the last start.
    MemoryLogSink& Log() { return _log; }
    const Options& Settings() const { return _options; }

  private:
    // Until no transfer is in flight (each answer delivered), at most MAX_ANSWER_SECONDS.
    void AwaitAnswers();

    Options _options;
    MemoryLogSink _log;
    std::unique_ptr<SdlWindow> _window;
    std::unique_ptr<Server::Backend> _backend;
    std::unique_ptr<SdlRenderer> _renderer;
    std::unique_ptr<GameInWindow> _run;
};

}  // namespace Kestrix::Testing
