/*
 * Drives one game in its window. Update feeds the polled events to the scene, keys and device,
 * then ticks the game loop; the drawing follows, in Frame unconditionally and in DrawIfChanged by
 * comparison with the last picture. Run repeats these steps and chooses what to sleep on in
 * between: backend answers, the next frame's due time or a longer idle wait. The _quit flag, set
 * by an event or on arrival at the main menu, ends the loop at the next check in Update.
 * FinishPendingRequests is for after that, when Update no longer ticks.
 */
#include "app/WindowSession.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/window/DemoPlayer.h"
#include "backend/Main.h"
#include "backend/TransactionManager.h"
#include "platform/Memory.h"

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
    // The controller is looked up at each pause event, not captured here, so the call reaches the
    // one the game has at that moment.
    _pause = game.device.ApplicationPause.Subscribe(
        [&game](bool paused) { game.Controller().OnApplicationPause(paused); });
}

bool WindowSession::Frame(float dt) {
    if (!Update(dt)) return false;
    _renderer.Draw(_game.scene.BuildDrawList(), View());
    _redraw = false;
    return true;
}

bool WindowSession::Update(float dt) {
    for (const WindowEvent& e : _window.PollEvents()) HandleEvent(e);
    // A quit among the events ends the session without another tick. The device is asked again
    // after the tick because the game itself may request the quit there; a _quit set during the
    // tick is seen one call later.
    if (_quit || _game.device.QuitRequested()) return false;
    _game.loop.Tick(dt);
    return !_game.device.QuitRequested();
}

bool WindowSession::DrawIfChanged(bool decorationDue) {
    using Change = SdlRenderer::Change;
    const DrawList list = _game.scene.BuildDrawList();
    const CanvasView view = View();
    if (!_redraw) {
        const Change change = _renderer.ChangeSinceLastFrame(list, view);
        if (change == Change::None || (change == Change::Decoration && !decorationDue))
            return false;
    }
    _renderer.Draw(list, view);
    _redraw = false;
    return true;
}

bool WindowSession::Run(double wallSeconds, const std::function<bool()>& until) {
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;
    auto after = [](double seconds) {
        return std::chrono::duration_cast<Clock::duration>(Seconds(seconds));
    };
    const auto period = after(1.0 / _window.RefreshRate());
    const auto start = Clock::now();
    auto last = start;
    auto due = start;    // when the next frame is due
    auto drawn = start;  // when the last picture was drawn
    int unchanged = 0;
    for (;;) {
        const auto now = Clock::now();
        if (wallSeconds > 0 && Seconds(now - start).count() >= wallSeconds) return false;
        // After a 0.25 s stall the game advances 0.1 s and the other 0.15 s are dropped, since
        // last has already moved on to now.
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), MAX_FRAME_TIME);
        last = now;
        if (!Update(dt)) return false;
        if (until && until()) return true;
        // Half a period of leeway: a frame a little early still counts.
        const bool decorationDue = now - drawn + period / 2 >= after(DECORATION_FRAME_TIME);
        // At 60 Hz decoration is drawn on every second frame: 16.7 ms plus 8.3 ms leeway falls
        // short of 33.3 ms, 33.3 plus 8.3 reaches it.
        if (DrawIfChanged(decorationDue)) {
            _window.Present();
            drawn = now;
            unchanged = 0;
        } else {
            ++unchanged;
        }
        // Due one period after the last, never in the past: a late frame is not caught up.
        // Also with vsync: a driver may offer it and not wait (virtual displays do).
        due = std::max(due + period, Clock::now());
        if (_network.pending && _network.pending()) {
            // The time left can be zero or just below when the frame ran late, so wait must accept
            // that. The sleep after it keeps a quick run of answers from spinning the loop.
            _network.wait(Seconds(due - Clock::now()).count());
            std::this_thread::sleep_until(now + after(MIN_FRAME_TIME));
            due = std::min(due, Clock::now());  // an answer came early: its frame is now
            continue;
        }
        // Thirty unchanged frames are half a second at 60 Hz. One drawn picture resets the count
        // and brings back the full frame rate.
        const bool idle = unchanged >= IDLE_AFTER_FRAMES && _game.loop.PendingCallCount() == 0 &&
                          _game.loop.RoutineCount() == 0;
        const auto wake = idle ? now + after(IDLE_WAKE_TIME) : due;
        _window.WaitForEvent(Seconds(wake - Clock::now()).count());
    }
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
        // Ticks the loop directly, because Update returns before its tick once _quit is set. Each
        // pass sleeps about 2 ms but counts as 16.7 ms of game time, so the game's clock runs
        // ahead of the real one here.
        _game.loop.Tick(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void WindowSession::OnMainMenuEnter() {
    Memory::ReturnFreePages();  // what the last round and its results freed
    // _quit stops the loop, and _relayout lets the caller tell this end from a player's quit.
    if (_followWindowShape && Device::IsTabletScreen(_window.Screen()) != _game.Tablet())
        _relayout = _quit = true;
}

CanvasView WindowSession::View() const {
    // Computed afresh on each call, so a pointer event handled after a resize in the same batch
    // already uses the new size.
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
        case T::Wheel:
            scene.PointerWheel(View().ToCanvas(e.point), e.notches);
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
            _redraw = true;
            break;
        case T::Exposed:
            _redraw = true;
            break;
        case T::Quit:
            _quit = true;
            break;
    }
}

}  // namespace Kestrix
