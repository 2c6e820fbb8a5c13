/*
 * Assembles a complete running game around a window and renderer that the caller owns, then starts
 * its start-up scene. The game is made first, the session over it next, and the player over both,
 * so each part can refer to those before it. Frames run through the player, with a wait for HTTP
 * activity ahead of each one. Teardown releases the player first and the game last.
 */
#include "GameInWindow.h"

#include <SDL.h>

#include <random>

#include "app/WindowSession.h"
#include "app/window/WindowGame.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/sdl/AudioOutput.h"
#include "platform/sdl/Window.h"

namespace Kestrix::Testing {

GameInWindow::GameInWindow(SdlWindow& window, SdlRenderer& renderer, Options options) {
    WindowGame::Options game;
    game.tablet = options.tablet;
    game.seed = options.seed;
    game.debugBuild = options.debugBuild;
    game.contentDir = KESTRIX_SOURCE_DIR "/content";
    game.startUp = true;
    game.dataDirectory = options.dataDirectory;
    game.language = options.language;
    _game = std::make_unique<WindowGame>(game, std::make_unique<SdlAudioOutput>(KESTRIX_SOUND_DIR));
    _game->device.SetScreen(window.Screen());
    _session = std::make_unique<WindowSession>(window, *_game, renderer, false);
    _player = std::make_unique<WindowPlayer>(window, *_session, *_game);
    _http = std::make_unique<CurlHttpClient>();
    // Overwrites any folder set in the start-up options, so the game and its start-up use the same
    // one. It must come before the move on the next line.
    options.startup.dataDirectory = options.dataDirectory;
    _scene = std::make_unique<StartupScene>(std::move(options.startup));
    _scene->Start();
}

// The order is spelled out because the members' own reverse order would release the player after
// the scene and the HTTP client. The game goes last, since the session and the player were built
// on it.
GameInWindow::~GameInWindow() {
    _player.reset();
    _scene.reset();
    _http.reset();
    _session.reset();
    _game.reset();
}

bool GameInWindow::RunUntil(const std::function<bool()>& done, float seconds, int waitMs) {
    // The wait sits inside the condition because the player evaluates that before each frame. It
    // takes real time and does not count towards `seconds`, which is game time.
    return _player->RunUntil(
        [&] {
            _http->WaitForActivity(waitMs);
            return done();
        },
        seconds);
}

DialogScreenType GameInWindow::OpenDialog() const {
    DialogScreen* top = _game->dialogs.GetActiveDialog();
    return top && top->Shown() ? top->Type : DialogScreenType::None;
}

void GameInWindow::CloseWindow() {
    // SDL copies the event into its queue, so a local variable is enough.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::random_device entropy;
    path = std::filesystem::temp_directory_path() /
           (prefix + "-" + std::to_string(entropy()) + std::to_string(entropy()));
    std::filesystem::create_directories(path);
}

TemporaryFolder::~TemporaryFolder() {
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace Kestrix::Testing
