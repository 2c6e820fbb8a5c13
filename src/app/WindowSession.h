#pragma once
// WindowSession: one window's game — the window's events turned into the game's
// input (pointer, keys, back key, pause and resume, size changes), the game's frame
// and the drawing, and the demo player. Run paces it in real time; tests step it
// frame by frame.
//
// Thread safety: main thread only.
#include <functional>

#include "app/window/RoundKeys.h"
#include "app/window/WindowGame.h"
#include "platform/sdl/CanvasView.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"

namespace Kestrix {

class WindowSession {
  public:
    // With `followWindowShape`, arriving at the main menu in a window whose shape now
    // asks for the other layout ends the session with RelayoutRequested(), so the game
    // can be built anew for it. Does not own its arguments, which must outlive it.
    WindowSession(SdlWindow& window, WindowGame& game, SdlRenderer& renderer, bool demo,
                  bool followWindowShape = false);
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // A frame that took longer (a stall, a dragged window) counts as this much game time.
    static constexpr float MAX_FRAME_TIME = 0.1f;
    // Frames with an unchanged picture before the session counts as idle, and how
    // long an idle session sleeps at most (within MAX_FRAME_TIME: no game time is lost).
    static constexpr int IDLE_AFTER_FRAMES = 30;
    static constexpr float IDLE_WAKE_TIME = 0.08f;
    // While backend answers are awaited, frames come at most this often.
    static constexpr float MIN_FRAME_TIME = 0.004f;
    // A picture in which only decoration moved (Node::decorative) is drawn at most
    // this often; any other change is drawn in its own frame.
    static constexpr float DECORATION_FRAME_TIME = 1.0f / 30;

    // What the frames may wait on besides the window: the backend's answers. While
    // `pending` says requests are in flight, the session never idles, and between
    // frames it waits on `wait` (which returns on an answer or after `seconds`), so
    // the next frame takes an answer at once instead of up to a frame later.
    struct Network {
        std::function<bool()> pending;
        std::function<void(double seconds)> wait;
    };
    void SetNetwork(Network network) { _network = std::move(network); }

    // Handles the window's events, advances the game by `dt` seconds and draws the
    // frame (not yet presented). False once the player has quit.
    bool Frame(float dt);
    // Frame's two halves: events and the game's time (false once the player has
    // quit), then the drawing, only when the picture changed — when only decoration
    // moved, only if `decorationDue` (true: it was drawn).
    bool Update(float dt);
    bool DrawIfChanged(bool decorationDue = true);

    // Plays in real time until the player quits, or for `wallSeconds` when positive.
    // Frames are paced to the display's refresh rate (vsync, where the driver offers
    // it, and a limiter that sleeps until the next frame is due); a frame whose
    // picture did not change is neither drawn nor presented; once nothing has moved
    // for a while and no delayed call or routine waits on the clock, it sleeps until
    // the next event, waking every IDLE_WAKE_TIME to let the game's time go on.
    // With `until`, it also ends once `until` is true after a frame's update, and
    // then returns true (false otherwise).
    bool Run(double wallSeconds = 0, const std::function<bool()>& until = {});
    // After the player has quit: frames without drawing until the backend has answered
    // every request still queued (the last round's save among them), at most `seconds`
    // of real time. False when some were still open then.
    bool FinishPendingRequests(double seconds);
    // The canvas as it sits in the window now.
    CanvasView View() const;
    bool RelayoutRequested() const { return _relayout; }

  private:
    void HandleEvent(const WindowEvent& e);
    void OnMainMenuEnter();

    SdlWindow& _window;
    WindowGame& _game;
    SdlRenderer& _renderer;
    RoundKeys _keys;
    Subscription _back, _pause, _menu;
    bool _quit = false;
    bool _followWindowShape = false;
    bool _relayout = false;
    bool _redraw = true;  // the window needs a picture even if nothing changed
    Network _network;
};

}  // namespace Kestrix
