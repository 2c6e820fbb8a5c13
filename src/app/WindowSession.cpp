#include "app/WindowSession.h"

#include "app/window/DemoPlayer.h"
#include "app/window/RoundSummary.h"
#include "backend/Main.h"

namespace Kestrix {

WindowSession::WindowSession(SdlWindow& window, WindowGame& game, SdlRenderer& renderer, int cards,
                             bool demo, bool followWindowShape)
    : _window(window), _game(game), _renderer(renderer), _followWindowShape(followWindowShape) {
    Node& root = game.scene.Root();
    RoundSummary& summary = RoundSummary::Install(root);
    summary.PlayAgain = [this, cards] { PlayAgain(cards); };
    summary.Quit = [this] { _quit = true; };
    if (demo) DemoPlayer::Install(root);
    // With the start-up running, Main has the back key.
    _back = game.device.BackKey.Subscribe([this] {
        if (!Main::TryInstance()) _keys.OnBack();
    });
    _pause = game.device.ApplicationPause.Subscribe(
        [&game](bool paused) { game.Controller().OnApplicationPause(paused); });
}

bool WindowSession::Frame(float dt) {
    for (const WindowEvent& e : _window.PollEvents()) HandleEvent(e);
    if (_quit || _game.device.QuitRequested()) return false;
    _game.loop.Tick(dt);
    _renderer.Draw(_game.scene.BuildDrawList(), View());
    return !_game.device.QuitRequested();
}

void WindowSession::PlayAgain(int cards) {
    if (_followWindowShape && Device::IsTabletScreen(_window.Screen()) != _game.Tablet()) {
        _relayout = _quit = true;
        return;
    }
    _game.StartSoloRound(cards);
}

CanvasView WindowSession::View() const {
    return CanvasView::Fit(_game.CanvasSize(), _window.OutputWidth(), _window.OutputHeight());
}

void WindowSession::HandleEvent(const WindowEvent& e) {
    using T = WindowEvent::Type;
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

}  // namespace Kestrix
