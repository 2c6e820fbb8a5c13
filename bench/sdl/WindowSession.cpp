// The game in its window, as a player runs it: SDL's software renderer on the dummy
// video driver (or the one SDL_VIDEODRIVER names, e.g. x11 under Xvfb), the dummy
// sound driver.
//
//   BM_WindowRoundCpu     a tablet round of four cards running in real time while
//                         nobody plays: CPU seconds per wall second (cpu_per_wall)
//   BM_WindowDialogCpu    the same with the exit dialog open over the paused round
//   BM_WindowTwentyRounds twenty rounds of one to four cards played by the demo player
//                         at full speed, drawn every frame: the process's peak resident
//                         memory after round 5 and after round 20, and its resident
//                         memory at those two points (all in MB)
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/WindowSession.h"
#include "app/window/DemoPlayer.h"
#include "app/window/RoundSummary.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sdl/AudioOutput.h"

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

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double RssMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

class Session {
  public:
    Session(bool tablet, int cards) : _cards(cards) {
        Log::SetEnabled(false);
        SdlWindow::Options shape;
        shape.software = true;
        shape.width = 1136;
        shape.height = tablet ? 852 : 640;
        std::string error;
        window = SdlWindow::Open(shape, error);
        if (!window) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            std::exit(1);
        }
        WindowGame::Options options;
        options.tablet = tablet;
        options.seed = 5;
        options.contentDir = KESTRIX_SOURCE_DIR "/content";
        options.contentFile = KESTRIX_SOURCE_DIR "/content/static_data.json";
        game = std::make_unique<WindowGame>(options,
                                            std::make_unique<SdlAudioOutput>(KESTRIX_SOUND_DIR));
        game->device.SetScreen(window->Screen());
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
        SdlRenderer::Options look;
        look.artDir = KESTRIX_SOURCE_DIR "/content/art";
        look.fontFile = KESTRIX_FONT_FILE;
        renderer = std::make_unique<SdlRenderer>(window->Renderer(), look);
        session = std::make_unique<WindowSession>(*window, *game, *renderer, cards, false);
        summary = game->scene.Root().GetComponentsInChildren<RoundSummary>().front();
    }
    ~Session() {
        session.reset();
        renderer.reset();
        game.reset();
        window.reset();
        Log::Reset();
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

    // Plays one round of `cards` at full speed with the demo player, to its summary;
    // after the first, through the summary's "Play again" as a player starts it.
    void PlayRound(int cards, float frame) {
        if (Node* again = summary->PlayAgainButton()) {
            summary->PlayAgain = [this, cards] { game->StartSoloRound(cards); };
            game->scene.TapNode(*again);
        } else {
            game->StartSoloRound(cards);
        }
        for (int i = 0; i < 30 && summary->Showing(); ++i) Frame(frame);
        for (int i = 0; i < 30 * 400 && !summary->Showing(); ++i) Frame(frame);
    }

    void Frame(float dt) {
        session->Frame(dt);
        window->Present();
    }

    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<WindowGame> game;
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<WindowSession> session;
    RoundSummary* summary = nullptr;

  private:
    int _cards;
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

void BM_WindowTwentyRounds(benchmark::State& state) {
    for (auto _ : state) {
        Session s(false, 1);
        DemoPlayer::Install(s.game->scene.Root());
        for (int round = 1; round <= 20; ++round) {
            s.PlayRound(1 + (round - 1) % 4, 1.0f / 30);
            if (round == 5) {
                state.counters["peak_rss_round5_mb"] = PeakRssMb();
                state.counters["rss_round5_mb"] = RssMb();
            }
        }
        state.counters["peak_rss_round20_mb"] = PeakRssMb();
        state.counters["rss_round20_mb"] = RssMb();
    }
}
BENCHMARK(BM_WindowTwentyRounds)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace Kestrix

BENCHMARK_MAIN();
