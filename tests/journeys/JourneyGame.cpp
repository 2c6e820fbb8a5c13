/*
 * Runs the whole game in a hidden window against a local backend, both inside the test process.
 * The window lives as long as the object, while Start and Quit build and tear down the backend,
 * renderer and game around it, so a restart finds its data in the same folder. Process-wide state
 * is reset on both sides of a run. Frames advance in game time, but before each one the real
 * network is given time to answer, which keeps journeys from depending on how fast replies come.
 */
#include "JourneyGame.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ostream>

#include "app/WindowSession.h"
#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "backend/NotificationService.h"
#include "backend/StartupScene.h"
#include "backend/TransactionManager.h"
#include "economy/SpinForChips.h"
#include "platform/ProcessState.h"
#include "platform/net/CurlHttpClient.h"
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

// The key names must match those in FromJson, which throws on a missing key.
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

// Needs a loaded profile to be meaningful, as most values are read from the current user data.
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
    // Adds the game being played only if the profile does not list it yet: two listed games and a
    // new one under way give 3, but 2 if the one under way is among them.
    if (playing &&
        std::find(p.GetGames().begin(), p.GetGames().end(), playing) == p.GetGames().end())
        ++kept.games;
    for (const char* key :
         {AudioEngine::EFFECTS_SWITCH, AudioEngine::MUSIC_SWITCH, AudioEngine::ANNOUNCER_SWITCH})
        kept.switches[key] = Preferences::GetPref(key);
    kept.switches[NotificationService::ENABLED_KEY] = NotificationService::Instance().Enabled();
    return kept;
}

// Lets gtest print the values when a comparison of two Kept fails.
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
    // A constructor has no result to return, so a failure to open the window is thrown; Start
    // reports a backend failure through its error text instead.
    if (!_window) throw std::runtime_error("no offscreen window: " + error);
}

JourneyGame::~JourneyGame() {
    Quit();
}

bool JourneyGame::Start(std::string& error) {
    Log::SetSink(&_log);  // what the resets log goes to the journey's capture too
    ProcessState::ResetAll();
    // Set again so that the capture does not depend on what the reset does to the logger.
    Log::SetSink(&_log);
    // Each start empties the capture, so the lines of an earlier run must be checked before a
    // restart.
    _log.Clear();
    std::filesystem::create_directories(_options.dataDirectory);
    try {
        _backend = Server::Backend::StartLocal((_options.dataDirectory / "kestrix.db").string(),
                                               KESTRIX_SOURCE_DIR "/content/static_data.json",
                                               Server::Durability::Normal);
    } catch (const std::exception& e) {
        // No game has been built at this point, so a Quit after a failed first start has nothing
        // to do and returns true.
        error = std::string("the backend did not start: ") + e.what();
        return false;
    }
    // Must be set before the game is built below, so that its requests go to the backend just
    // started.
    BuildSettings::BaseUrl = _backend->BaseUrl();
    SdlRenderer::Options look;
    look.artDir = KESTRIX_SOURCE_DIR "/content/art";
    look.fontFile = FontFileFor(_options.language);
    _renderer = std::make_unique<SdlRenderer>(_window->Renderer(), look);
    GameInWindow::Options options;
    options.dataDirectory = _options.dataDirectory;
    options.tablet = _options.tablet;
    options.language = _options.language;
    options.seed = _options.seed;
    options.debugBuild = false;  // as players have it: no developer options
    options.startup.debugBuild = false;
    options.startup.logLevel = LogLevel::Info;  // a release build's logger, kept on for the checks
    _run = std::make_unique<GameInWindow>(*_window, *_renderer, std::move(options));
    Player().drawFrames = false;
    return true;
}

bool JourneyGame::Quit() {
    // Makes a second call harmless, such as the destructor's after an explicit Quit.
    if (!_run) return true;
    GameInWindow::CloseWindow();
    // One more update lets the game take notice of the closed window before its last saves are
    // made.
    Session().Update(WindowPlayer::FRAME);
    _run->Startup().SaveBeforeQuit();
    // The backend must still be running here, or the last saves could not be answered. The result
    // tells whether they were, within the limit.
    const bool answered = Session().FinishPendingRequests(QUIT_WAIT_SECONDS);
    // The game goes first because it was built on references to the renderer and window, and the
    // backend stops only when no game is left to call it.
    _run.reset();
    _renderer.reset();
    _backend->Stop();
    _backend.reset();
    ProcessState::ResetAll();
    return answered;
}

bool JourneyGame::RunUntil(const std::function<bool()>& done, float seconds) {
    return Player().RunUntil(
        [&] {
            // Answers are taken in before the condition is tested, so `done` sees their effects.
            AwaitAnswers();
            return done();
        },
        seconds);
}

void JourneyGame::AwaitAnswers() {
    using Wall = std::chrono::steady_clock;
    const auto deadline = Wall::now() + std::chrono::duration<double>(MAX_ANSWER_SECONDS);
    CurlHttpClient& http = _run->Http();
    // The count is read again after each poll, so a request sent in reply to an answer is waited
    // for too. Past the deadline the loop just ends and the game goes on with requests still open.
    while (http.InFlight() > 0 && Wall::now() < deadline) {
        http.WaitForActivity(WAIT_SLICE_MS);
        http.Poll();
    }
}

bool JourneyGame::Frame() {
    AwaitAnswers();
    // With drawing off, only the game's state advances.
    return Player().drawFrames ? Session().Frame(WindowPlayer::FRAME)
                               : Session().Update(WindowPlayer::FRAME);
}

void JourneyGame::Wait(float seconds) {
    // The condition is never true, so the full time is played out.
    RunUntil([] { return false; }, seconds);
}

bool JourneyGame::Settle(float seconds) {
    return RunUntil(TransactionsIdle, seconds);
}

bool JourneyGame::TransactionsIdle() {
    const TransactionManager* manager = TransactionManager::TryInstance();
    // An empty queue is not enough, as a transaction may still be current. Without a manager there
    // is nothing to wait for.
    return !manager || (manager->QueueLength() == 0 && !manager->CurrentTransaction());
}

}  // namespace Kestrix::Testing
