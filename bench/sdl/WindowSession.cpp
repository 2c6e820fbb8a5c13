// The game in its window, as a player runs it: SDL's software renderer on the dummy
// video driver (or the one SDL_VIDEODRIVER names, e.g. x11 under Xvfb), the dummy
// sound driver.
//
//   BM_WindowRoundCpu     a tablet round of four cards running in real time while
//                         nobody plays: CPU seconds per wall second (cpu_per_wall)
//   BM_WindowDialogCpu    the same with the exit dialog open over the paused round
//   BM_WindowIdleCpu/…    the same for the other screens a player leaves the game on,
//                         each settled first: intro (the start-up screen alone, its
//                         bubbles rising), consent (the first start's consent
//                         dialog over it), main_menu (the city carousel
//                         at rest), store, settings, menu_dialog (the exit dialog over
//                         the main menu) and results (a round's results at rest, the
//                         round played by the demo player)
//   BM_WindowTwentyRounds twenty rounds played by the demo player at full speed, drawn
//                         every frame, each through its results (chests opened, panels
//                         dismissed) back to the main menu, as one session: tablet
//                         rounds of one to four cards, with rounds 6, 7, 13 and 14 on
//                         the phone layout (the window resized and the game built anew
//                         for it, as when a player resizes the window: four relayouts,
//                         all between round 5 and round 20). Prints each round's peak
//                         resident memory; reports the highest (peak_rss_max_mb), the
//                         peaks of rounds 5 and 20 (four tablet cards each), the
//                         resident memory after them, and the growth from round 5 to
//                         round 20 (all MB)
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/WindowSession.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/ProcessState.h"
#include "platform/sdl/AudioOutput.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "ui/DialogScreenManager.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

const bool DRIVERS_CHOSEN = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    return true;
}();

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Starts a new peak of resident memory (Linux: "5" to clear_refs resets VmHWM).
void ResetPeakRss() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The peak resident memory since the last ResetPeakRss, MB.
double PeakRssMb() {
    long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
        }
        std::fclose(f);
    }
    return static_cast<double>(kb) / 1024.0;
}

double RssMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

constexpr int WIDTH = 1136;
constexpr int PHONE_HEIGHT = 640, TABLET_HEIGHT = 852;

class Session {
  public:
    // With `demo`, the demo player plays every round.
    Session(bool tablet, int cards, bool demo = false) : _cards(cards), _demo(demo) {
        Log::SetEnabled(false);
        Memory::KeepLargeBuffersOffTheHeap();  // as the window's game does
        SdlWindow::Options shape;
        shape.software = true;
        shape.width = WIDTH;
        shape.height = tablet ? TABLET_HEIGHT : PHONE_HEIGHT;
        std::string error;
        window = SdlWindow::Open(shape, error);
        if (!window) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            std::exit(1);
        }
        NewGame(tablet);
    }
    ~Session() {
        session.reset();
        game.reset();
        renderer.reset();
        window.reset();
        ProcessState::ResetAll();
    }

    // The window resized to the other shape and the game and renderer built anew for
    // it, as the window does when a player resizes it between rounds.
    void Relayout(bool tablet) {
        session.reset();
        game.reset();
        renderer.reset();
        SDL_SetWindowSize(SDL_RenderGetWindow(window->Renderer()), WIDTH,
                          tablet ? TABLET_HEIGHT : PHONE_HEIGHT);
        NewGame(tablet);
    }

    // Into the round, past its intro, at the window's own pace.
    void IntoTheRound() {
        game->StartSoloRound(_cards);
        session->Run(8);
    }

    // CPU seconds per wall second over `seconds` of real time.
    double CpuPerWallSecond(double seconds) {
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        session->Run(seconds);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return (CpuSeconds() - cpu) / wall;
    }

    // Plays one round of `cards` with the demo player at 30 frames a game second, as
    // fast as they draw, then taps through its results back to the main menu.
    void PlayRound(int cards) {
        constexpr float FRAME = 1.0f / 30;
        game->StartSoloRound(cards);
        for (int i = 0; i < 30 * 400 && !On(KestrixScreenType::PostGame); ++i) Frame(FRAME);
        for (int i = 0; i < 30 * 120 && !On(KestrixScreenType::MainMenu); ++i) {
            if (i % 8 == 0) TapThroughResults();
            Frame(FRAME);
        }
    }

    void Frame(float dt) {
        session->Frame(dt);
        window->Present();
    }

    // The round played by the demo player up to its results, left there.
    void IntoTheResults(int cards) {
        game->StartSoloRound(cards);
        for (int i = 0; i < 30 * 400 && !On(KestrixScreenType::PostGame); ++i) Frame(1.0f / 30);
    }

    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<WindowGame> game;
    std::unique_ptr<WindowSession> session;

  private:
    void NewGame(bool tablet) {
        SdlRenderer::Options look;
        look.artDir = KESTRIX_SOURCE_DIR "/content/art";
        look.fontFile = KESTRIX_FONT_FILE;
        renderer = std::make_unique<SdlRenderer>(window->Renderer(), look);
        WindowGame::Options options;
        options.tablet = tablet;
        options.seed = 5;
        options.contentDir = KESTRIX_SOURCE_DIR "/content";
        options.contentFile = KESTRIX_SOURCE_DIR "/content/static_data.json";
        game = std::make_unique<WindowGame>(options,
                                            std::make_unique<SdlAudioOutput>(KESTRIX_SOUND_DIR));
        game->device.SetScreen(window->Screen());
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
        session = std::make_unique<WindowSession>(*window, *game, *renderer, _demo);
    }

    bool On(KestrixScreenType screen) const {
        return game->screens.CurrentScreenType() == screen && !game->screens.Transitioning();
    }

    // A player's tap on the results: a chest opened while there are keys, else the
    // panel dismissed once its entrance is over.
    void TapThroughResults() {
        auto found = game->scene.Root().GetComponentsInChildren<PostGame>();
        PostGameContent* shown = found.empty() ? nullptr : found.front()->ShownContent();
        if (!shown) return;
        auto* chests = dynamic_cast<PostGameChests*>(shown);
        Node* button = nullptr;
        if (chests && chests->Chests() > 0 && Global::CurrentUserData().HasItem("key")) {
            button = chests->OpenButton.Get();
        } else if (shown->IntroFinished()) {
            button = found.front()->DismissButton.Get();
        }
        if (button && button->ActiveInHierarchy()) game->scene.TapNode(*button);
    }

    int _cards;
    bool _demo;
};

void BM_WindowRoundCpu(benchmark::State& state) {
    for (auto _ : state) {
        Session s(true, 4);
        s.IntoTheRound();
        state.counters["cpu_per_wall"] = s.CpuPerWallSecond(10);
    }
}
BENCHMARK(BM_WindowRoundCpu)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WindowDialogCpu(benchmark::State& state) {
    for (auto _ : state) {
        Session s(true, 4);
        s.IntoTheRound();
        s.game->device.BackKey.Raise();  // Esc: the exit dialog over the paused round
        s.session->Run(2);               // the dialog grows in
        state.counters["cpu_per_wall"] = s.CpuPerWallSecond(10);
    }
}
BENCHMARK(BM_WindowDialogCpu)->Unit(benchmark::kSecond)->Iterations(1);

// The screens a player leaves the game on, each reached as a player reaches it.
struct IdleState {
    const char* name;
    void (*reach)(Session&);
};

void ShowMenu(Session& s) {
    s.game->ShowMainMenu();
}
void SubMenu(Session& s, MainMenuSelect select) {
    ShowMenu(s);
    s.session->Run(2);
    Global::MainMenuSelectEvent().Raise(select);
}

constexpr IdleState IDLE_STATES[] = {
    {"intro", [](Session&) {}},
    {"consent", [](Session& s) { s.game->dialogs.ShowDialog(DialogScreenType::AnalyticsConsent); }},
    {"main_menu", ShowMenu},
    {"store", [](Session& s) { SubMenu(s, MainMenuSelect::Shop); }},
    {"settings", [](Session& s) { SubMenu(s, MainMenuSelect::Settings); }},
    {"menu_dialog",
     [](Session& s) {
         ShowMenu(s);
         s.session->Run(2);
         s.game->device.BackKey.Raise();  // Esc: the exit dialog
     }},
    {"results", [](Session& s) { s.IntoTheResults(4); }},
};

void BM_WindowIdleCpu(benchmark::State& state, const IdleState& idle) {
    for (auto _ : state) {
        Session s(true, 4, std::string(idle.name) == "results");
        idle.reach(s);
        s.session->Run(4);  // entrances, slides and count-ups over
        state.counters["cpu_per_wall"] = s.CpuPerWallSecond(10);
    }
}
const bool IDLE_REGISTERED = [] {
    for (const IdleState& idle : IDLE_STATES) {
        benchmark::RegisterBenchmark((std::string("BM_WindowIdleCpu/") + idle.name).c_str(),
                                     BM_WindowIdleCpu, idle)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    }
    return true;
}();

// The layout and cards of round `round` (1-20): four cards in rounds 5, 10, 15 and
// 20, so that round 5 and round 20 are alike.
bool TabletRound(int round) {
    return round != 6 && round != 7 && round != 13 && round != 14;
}
int CardsOfRound(int round) {
    static constexpr int CARDS[] = {1, 2, 3, 4, 4};
    return CARDS[(round - 1) % 5];
}

void BM_WindowTwentyRounds(benchmark::State& state) {
    for (auto _ : state) {
        // Round 1's peak includes opening the window and building the game; a round
        // after a relayout includes building the game anew.
        Session s(TabletRound(1), CardsOfRound(1), true);
        double highest = 0, rss5 = 0;
        for (int round = 1; round <= 20; ++round) {
            if (round > 1) ResetPeakRss();
            if (TabletRound(round) != s.game->Tablet()) s.Relayout(TabletRound(round));
            s.PlayRound(CardsOfRound(round));
            const double peak = PeakRssMb(), rss = RssMb();
            std::fprintf(stderr, "round %2d: %s, %d cards: peak %.1f MB, resident after %.1f MB\n",
                         round, s.game->Tablet() ? "tablet" : "phone ", CardsOfRound(round), peak,
                         rss);
            highest = std::max(highest, peak);
            if (round == 5) {
                rss5 = rss;
                state.counters["peak_rss_round5_mb"] = peak;
                state.counters["rss_round5_mb"] = rss;
            }
            if (round == 20) {
                state.counters["peak_rss_round20_mb"] = peak;
                state.counters["rss_round20_mb"] = rss;
                state.counters["growth_round5_to_20_mb"] = rss - rss5;
            }
        }
        state.counters["peak_rss_max_mb"] = highest;
    }
}
BENCHMARK(BM_WindowTwentyRounds)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace Kestrix

BENCHMARK_MAIN();
