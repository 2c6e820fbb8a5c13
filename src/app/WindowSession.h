#pragma once
// WindowSession: one window's game — the window's events turned into the game's
// input (pointer, keys, back key, pause and resume, size changes), the game's frame
// and the drawing, and the demo player. RunWindow paces it in real time; tests step
// it frame by frame.
//
// Thread safety: main thread only.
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

    // Handles the window's events, advances the game by `dt` seconds and draws the
    // frame (not yet presented). False once the player has quit.
    bool Frame(float dt);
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
};

}  // namespace Kestrix
