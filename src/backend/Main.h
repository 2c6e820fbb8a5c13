#pragma once
// Main: the few things that happen every frame whatever the screen — the profile's
// display, the start signal, the deferred functions and the device's back key — and
// the hand-off of the engine's error log lines to the crash reports.
//
// Every frame, in this order:
//   1. the profile refreshes its display (UserData::RefreshUI);
//   2. StartGame is raised (once per run, its listeners then dropped) on the first
//      frame on which all game data and the profile are loaded;
//   3. FunctionQueue is drained, including entries queued while draining;
//   4. a back-key press of this frame is handled (HandleBackKey).
//
// One per scene (Instance); its queue and start flag are class-level. Main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "backend/Global.h"
#include "platform/Event.h"
#include "platform/Singleton.h"

namespace Kestrix {

class Main : public ProcessWide<Main> {
  public:
    static constexpr const char* LOG_TAG = "Main";
    using Action = std::function<void(std::shared_ptr<void>)>;

    // `debugBuild` false: the logger is switched off entirely.
    explicit Main(bool debugBuild = true);
    ~Main();

    // Queues `action(argument)` for the next frame, on the main thread.
    static void Enqueue(Action action, std::shared_ptr<void> argument = nullptr);
    static void Enqueue(std::function<void()> action);
    static size_t QueueLength() { return FunctionQueue().size(); }
    static bool StartGameSent() { return _startGameSent; }

    // The back-key rules: a dialog is closed; else by screen (main menu, round, social
    // versus, post-game, any other).
    void HandleBackKey();
    // What the post-game screen's dismiss button does (set by that screen).
    static inline std::function<void()> PostGameDismiss;

    void Update(float dt);

    // Empties the class-level state (a fresh test world).
    static void Reset();

  private:
    static std::deque<std::pair<Action, std::shared_ptr<void>>>& FunctionQueue();
    static inline bool _startGameSent = false;

    Subscription _tick, _backKey, _menuSelect;
    int _errorListener = 0;
    bool _backPressed = false;
    MainMenuSelect _menu = MainMenuSelect::Solo;
};

}  // namespace Kestrix
