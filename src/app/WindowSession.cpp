#include "app/WindowSession.h"

#include <chrono>
#include <thread>

#include "app/window/DemoPlayer.h"
#include "backend/Main.h"
#include "backend/TransactionManager.h"

namespace Kestrix {

WindowSession::WindowSession(SdlWindow& window, WindowGame& game, SdlRenderer& renderer, bool demo,
                             bool followWindowShape)
    : _window(window), _game(game), _renderer(renderer), _followWindowShape(followWindowShape) {
    Node& root = game.scene.Root();
    if (demo) DemoPlayer::Install(root);
    _menu = game.screens.MainMenuEnter.Subscribe([this] { OnMainMenuEnter(); });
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

bool WindowSession::FinishPendingRequests(double seconds) {
    using Wall = std::chrono::steady_clock;
    const auto deadline = Wall::now() + std::chrono::duration<double>(seconds);
    auto idle = [] {
        const TransactionManager* manager = TransactionManager::TryInstance();
        return !manager || (manager->QueueLength() == 0 && !manager->CurrentTransaction());
    };
    while (!idle()) {
        if (Wall::now() >= deadline) return false;
        _game.loop.Tick(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void WindowSession::OnMainMenuEnter() {
    if (_followWindowShape && Device::IsTabletScreen(_window.Screen()) != _game.Tablet())
        _relayout = _quit = true;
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
