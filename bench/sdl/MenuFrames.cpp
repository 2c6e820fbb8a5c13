// Frames of the menus and the results on SDL's software renderer, drawn into memory,
// for the phone (1136 x 640) and the tablet (1136 x 852) canvas, with the shipped
// content and English texts. Each iteration is one whole frame: the game's tick, then
// the draw list built and executed.
//
//   BM_CarouselSlideFrame  a frame of the main menu while the city carousel slides
//                          (the next arrow pressed again whenever a slide is over;
//                          back to the first city at the end of the list)
//   BM_ChestOpeningFrame   a frame of the results while a chest opens: the key spent,
//                          the reward's toast dropping in, staying and leaving
//   BM_LoopMemory          20 loops of main menu -> card selection -> a round played
//                          by the autoplayer -> the results (chests opened, panels
//                          dismissed) -> main menu, every sixth frame drawn; reports
//                          the resident memory after loops 5 and 20 and the peak
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include "SoftwareCanvas.h"
#include "autoplay/Autoplayer.h"
#include "autoplay/HeadlessGame.h"
#include "autoplay/MenuDriver.h"
#include "backend/Global.h"
#include "base/Value.h"
#include "gamedata/GameDataManager.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sdl/Renderer.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "ui/CityCarousel.h"
#include "ui/ToastNotification.h"

namespace Kestrix {
namespace {

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double PeakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

class MenuBench {
  public:
    explicit MenuBench(bool tablet) : game(Options(tablet)), canvas(tablet) {
        // A loaded player with a few cities open, as the menus expect.
        UserData& profile = Global::CurrentUserData();
        profile.Load(ValueMap{});
        for (const char* flag :
             {"finishedFTUI", "card_wheel_tutorial_dialog", "blackout_tutorial_dialog"})
            profile.SetSeenFlag(flag);
        profile.AddXp(GameDataManager::GetLevelById("7")->XpRequired);
        profile.GetPendingUnlocks().clear();
        profile.AddChips(100000);
        game.InstallRound();
        game.screens.ShowScreen(KestrixScreenType::MainMenu);
        for (int i = 0; i < 90; ++i) Frame();
    }
    ~MenuBench() { ProcessState::ResetAll(); }
    static HeadlessGame::Options Options(bool tablet) {
        HeadlessGame::Options options = InterfaceBench::GameOptions(tablet);
        options.installRound = false;
        return options;
    }
    void Draw() { canvas.Draw(game.platform.scene); }
    void Frame() {
        game.platform.Step();
        Draw();
    }
    // A measured frame, with what it had to draw anew.
    void MeasuredFrame() {
        const auto start = std::chrono::steady_clock::now();
        Frame();
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        ++frames;
        pictures += canvas.renderer->LastFrame().pictures;
        texts += canvas.renderer->LastFrame().texts;
    }
    void Report(benchmark::State& state) const {
        state.counters["items"] = canvas.renderer->LastFrame().items;
        state.counters["new_pictures_per_frame"] = pictures / std::max(1.0, frames);
        state.counters["new_texts_per_frame"] = texts / std::max(1.0, frames);
        state.counters["texture_mb"] =
            static_cast<double>(canvas.renderer->LastFrame().textureBytes) / 1048576.0;
        // The frames' own spread (Google Benchmark's aggregates are of whole runs).
        std::vector<double> sorted = frameMs;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty()) return;
        state.counters["frame_median_ms"] = sorted[sorted.size() / 2];
        state.counters["frame_p95_ms"] = sorted[sorted.size() * 95 / 100];
        state.counters["frame_max_ms"] = sorted.back();
    }
    template <class T>
    T* Find() {
        auto found = game.platform.scene.Root().template GetComponentsInChildren<T>();
        return found.empty() ? nullptr : found.front();
    }

    HeadlessGame game;
    InterfaceBench::SoftwareCanvas canvas;
    double frames = 0, pictures = 0, texts = 0;
    std::vector<double> frameMs;
};

void BM_CarouselSlideFrame(benchmark::State& state) {
    MenuBench bench(state.range(0) != 0);
    SubMenu_Solo& carousel = *bench.Find<SubMenu_Solo>();
    UIAnimator& strip = *carousel.ButtonAnimator->GetComponent<UIAnimator>();
    const int cities = static_cast<int>(GameDataManager::CitiesDisplayOrder().size());
    if (getenv("NOFADE")) bench.Find<MainMenu>()->BackgroundAnimator = nullptr;
    if (getenv("NOPAN")) carousel.BackgroundPan->SetEnabled(false);
    for (auto _ : state) {
        if (!strip.Running()) {
            state.PauseTiming();
            while (carousel.Busy()) bench.Frame();  // the input re-arm after a slide
            if (carousel.CurrentCity()->DisplayIndex == cities) {
                while (carousel.CurrentCity()->DisplayIndex > 1) {
                    carousel.OnClickPreviousCityButton();
                    while (carousel.Busy()) bench.Frame();
                }
            }
            carousel.OnClickNextCityButton();
            state.ResumeTiming();
        }
        bench.MeasuredFrame();
    }
    bench.Report(state);
}
BENCHMARK(BM_CarouselSlideFrame)
    ->ArgName("tablet")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_ChestOpeningFrame(benchmark::State& state) {
    MenuBench bench(state.range(0) != 0);
    HeadlessGame& game = bench.game;
    UserData& profile = Global::CurrentUserData();
    // A completed city collection: every chest gives a reward with a toast.
    for (const auto& [id, item] : GameDataManager::GetCollectionById("san_francisco")->Items)
        profile.AddItem(id, 1, false);
    profile.AddItem("key", 100000, false);
    profile.GetPendingUnlocks().clear();
    game.Controller().SetCity(GameDataManager::GetCityById("san_francisco"));
    for (int i = 0; i < 100000; ++i) game.Controller().AddChest();
    game.screens.ShowScreen(KestrixScreenType::PostGame, TransitionSlideDirection::FromLeft);
    PostGame& results = *bench.Find<PostGame>();
    for (int i = 0; i < 60 * 8 && !dynamic_cast<PostGameChests*>(results.ShownContent()); ++i)
        bench.Frame();
    auto* chests = dynamic_cast<PostGameChests*>(results.ShownContent());
    if (!chests) {
        state.SkipWithError("the chest panel did not come");
        return;
    }
    ToastNotification& toast = *bench.Find<ToastNotification>();
    for (int i = 0; i < 60; ++i) bench.Frame();
    int opened = 0;
    for (auto _ : state) {
        if (!toast.Showing()) {
            state.PauseTiming();
            for (int i = 0; i < 30; ++i) bench.Frame();  // the toast's exit
            game.platform.scene.TapNode(*chests->OpenButton.Get());
            ++opened;
            state.ResumeTiming();
        }
        bench.MeasuredFrame();
    }
    bench.Report(state);
    state.counters["chests_opened"] = opened;
}
BENCHMARK(BM_ChestOpeningFrame)
    ->ArgName("tablet")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_LoopMemory(benchmark::State& state) {
    const int LOOPS = getenv("BENCH_LOOPS") ? atoi(getenv("BENCH_LOOPS")) : 20;
    constexpr int DRAW_EVERY = 6;
    for (auto _ : state) {
        MenuBench bench(state.range(0) != 0);
        int frame = 0;
        Subscription draws = bench.game.platform.loop.OnTick(1000, [&](float) {
            if (++frame % DRAW_EVERY == 0) bench.Draw();
        });
        Autoplayer::Options options;
        options.cards = 4;
        Autoplayer player(options, bench.game);
        MenuDriver menus(bench.game);
        std::string error;
        for (int loop = 1; loop <= LOOPS; ++loop) {
            if (!menus.EnterRound("san_francisco", 4, error) ||
                !player.PlayRound(4, false).finished || !menus.FinishResults(error)) {
                state.SkipWithError(("loop " + std::to_string(loop) + ": " + error).c_str());
                return;
            }
            if (loop == 5 || getenv("BENCH_LOOP_TRACE")) {
                state.counters["rss_after_loop_" + std::to_string(loop) + "_mb"] = ResidentMb();
                state.counters["textures_after_loop_" + std::to_string(loop) + "_mb"] =
                    static_cast<double>(bench.canvas.renderer->LastFrame().textureBytes) /
                    1048576.0;
            }
        }
        state.counters["rss_after_loop_20_mb"] = ResidentMb();
        state.counters["peak_rss_mb"] = PeakResidentMb();
    }
}
BENCHMARK(BM_LoopMemory)
    ->ArgName("tablet")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace Kestrix

BENCHMARK_MAIN();
