#include "JourneyGame.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <random>

#include "app/WindowSession.h"
#include "app/window/WindowGame.h"
#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "backend/NotificationService.h"
#include "backend/StartupScene.h"
#include "backend/TransactionManager.h"
#include "economy/SpinForChips.h"
#include "platform/ProcessState.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/sdl/AudioOutput.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/Window.h"
#include "profile/Preferences.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "server/Backend.h"
#include "tutorial/Tutorial.h"
#include "ui/AudioEngine.h"

namespace Kestrix::Testing {
namespace {

constexpr const char* CONSENT_FLAG = "device_id_consent";
// How long the quit waits for the last answers, as the app does.
constexpr double QUIT_WAIT_SECONDS = 10;

}  // namespace

nlohmann::json Kept::ToJson() const {
    return {{"consent", consent}, {"tutorial_done", tutorialDone},
            {"level", level},     {"xp", xp},
            {"chips", chips},     {"coins", coins},
            {"keys", keys},       {"spins", spins},
            {"games", games},     {"switches", switches}};
}

Kept Kept::FromJson(const nlohmann::json& json) {
    Kept kept;
    kept.consent = json.at("consent");
    kept.tutorialDone = json.at("tutorial_done");
    kept.level = json.at("level");
    kept.xp = json.at("xp");
    kept.chips = json.at("chips");
    kept.coins = json.at("coins");
    kept.keys = json.at("keys");
    kept.spins = json.at("spins");
    kept.games = json.at("games");
    kept.switches = json.at("switches").get<std::map<std::string, bool>>();
    return kept;
}

Kept Kept::Now() {
    const UserData& p = Global::CurrentUserData();
    Kept kept;
    kept.consent = p.HasSeenFlag(CONSENT_FLAG);
    kept.tutorialDone = p.HasSeenFlag(Tutorial::FINISHED_FLAG);
    kept.level = p.GetLevel();
    kept.xp = p.GetXp();
    kept.chips = p.GetChips();
    kept.coins = p.GetCoins();
    kept.keys = p.GetItemCount("key");
    kept.spins = p.GetItemCount(SpinForChips::SPIN_ITEM);
    // A versus round's game counts from its start: the player was shown it as made.
    kept.games = static_cast<int>(p.GetGames().size());
    const GameController* controller = GameController::TryInstance();
    // Prepared (its intro playing) or playing: its clock has time left.
    const bool underWay = controller && !controller->HasFinished();
    const std::shared_ptr<Game> playing = underWay ? controller->CurrentGame : nullptr;
    if (playing &&
        std::find(p.GetGames().begin(), p.GetGames().end(), playing) == p.GetGames().end())
        ++kept.games;
    for (const char* key :
         {AudioEngine::EFFECTS_SWITCH, AudioEngine::MUSIC_SWITCH, AudioEngine::ANNOUNCER_SWITCH})
        kept.switches[key] = Preferences::GetPref(key);
    kept.switches[NotificationService::ENABLED_KEY] = NotificationService::Instance().Enabled();
    return kept;
}

std::ostream& operator<<(std::ostream& out, const Kept& kept) {
    return out << kept.ToJson().dump();
}

JourneyGame::JourneyGame(Options options) : _options(std::move(options)) {
    SdlWindow::Options shape;
    shape.software = true;
    shape.hidden = true;
    if (_options.tablet) shape.height = 852;
    std::string error;
    _window = SdlWindow::Open(shape, error);
    if (!_window) throw std::runtime_error("no offscreen window: " + error);
}

JourneyGame::~JourneyGame() {
    Quit();
}

bool JourneyGame::Start(std::string& error) {
    Log::SetSink(&_log);  // what the resets log goes to the journey's capture too
    ProcessState::ResetAll();
    Log::SetSink(&_log);
    _log.Clear();
    std::filesystem::create_directories(_options.dataDirectory);
    try {
        _backend = Server::Backend::StartLocal((_options.dataDirectory / "kestrix.db").string(),
                                               KESTRIX_SOURCE_DIR "/content/static_data.json",
                                               Server::Durability::Normal);
    } catch (const std::exception& e) {
        error = std::string("the backend did not start: ") + e.what();
        return false;
    }
    BuildSettings::BaseUrl = _backend->BaseUrl();
    SdlRenderer::Options look;
    look.artDir = KESTRIX_SOURCE_DIR "/content/art";
    look.fontFile = FontFileFor(_options.language);
    _renderer = std::make_unique<SdlRenderer>(_window->Renderer(), look);
    WindowGame::Options options;
    options.tablet = _options.tablet;
    options.seed = _options.seed;
    options.debugBuild = false;  // as players have it: no developer options
    options.contentDir = KESTRIX_SOURCE_DIR "/content";
    options.startUp = true;
    options.dataDirectory = _options.dataDirectory;
    options.language = _options.language;
    _game =
        std::make_unique<WindowGame>(options, std::make_unique<SdlAudioOutput>(KESTRIX_SOUND_DIR));
    _game->device.SetScreen(_window->Screen());
    _session = std::make_unique<WindowSession>(*_window, *_game, *_renderer, false);
    _player = std::make_unique<WindowPlayer>(*_window, *_session, *_game);
    _player->drawFrames = false;
    _http = std::make_unique<CurlHttpClient>();
    StartupScene::Options startup;
    startup.dataDirectory = _options.dataDirectory;
    startup.debugBuild = false;
    startup.logLevel = LogLevel::Info;  // a release build's logger, kept on for the checks
    _scene = std::make_unique<StartupScene>(std::move(startup));
    _scene->Start();
    return true;
}

bool JourneyGame::Quit() {
    if (!_game) return true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    _session->Update(WindowPlayer::FRAME);
    _scene->SaveBeforeQuit();
    const bool answered = _session->FinishPendingRequests(QUIT_WAIT_SECONDS);
    _player.reset();
    _scene.reset();
    _http.reset();
    _session.reset();
    _game.reset();
    _renderer.reset();
    _backend->Stop();
    _backend.reset();
    ProcessState::ResetAll();
    return answered;
}

bool JourneyGame::RunUntil(const std::function<bool()>& done, float seconds) {
    return _player->RunUntil(
        [&] {
            AwaitAnswers();
            return done();
        },
        seconds);
}

void JourneyGame::AwaitAnswers() {
    using Wall = std::chrono::steady_clock;
    const auto deadline = Wall::now() + std::chrono::duration<double>(MAX_ANSWER_SECONDS);
    while (_http->InFlight() > 0 && Wall::now() < deadline) {
        _http->WaitForActivity(WAIT_SLICE_MS);
        _http->Poll();
    }
}

bool JourneyGame::Frame() {
    AwaitAnswers();
    return _player->drawFrames ? _session->Frame(WindowPlayer::FRAME)
                               : _session->Update(WindowPlayer::FRAME);
}

void JourneyGame::Wait(float seconds) {
    RunUntil([] { return false; }, seconds);
}

bool JourneyGame::Settle(float seconds) {
    return RunUntil(TransactionsIdle, seconds);
}

bool JourneyGame::TransactionsIdle() {
    const TransactionManager* manager = TransactionManager::TryInstance();
    return !manager || (manager->QueueLength() == 0 && !manager->CurrentTransaction());
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::random_device entropy;
    path = std::filesystem::temp_directory_path() /
           (prefix + "-" + std::to_string(entropy()) + std::to_string(entropy()));
    std::filesystem::create_directories(path);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace Kestrix::Testing
