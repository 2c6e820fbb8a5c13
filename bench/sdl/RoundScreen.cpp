// The round's screen with 4 visible cards on a tablet canvas (1136 x 852), drawn by
// SDL's software renderer into memory.
//
//   BM_RoundScreenDraw   one frame's drawing: the draw list built and executed
//   BM_RoundScreenFrame  one whole frame: the game's tick, then the drawing
// Both measure the same screen: the round fifteen seconds in, settled, for FRAMES
// frames (five seconds of the round, well before its end) from a fresh round each
// repetition; both report the items of their last frame and the pictures drawn at
// new sizes.
//   BM_RoundPeakMemory   a whole round played by the demo player, drawn every frame;
//                        reports the process's peak resident memory (peak_rss_mb)
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "SoftwareCanvas.h"
#include "app/window/DemoPlayer.h"
#include "autoplay/HeadlessGame.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sdl/Renderer.h"
#include "profile/UserData.h"

namespace Kestrix {
namespace {

constexpr int FRAMES = 300;

class Bench {
  public:
    Bench() : game(InterfaceBench::GameOptions(true)), canvas(true) {
        Global::CurrentUserData().SetSeenFlag("finishedFTUI");
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    }
    ~Bench() { ProcessState::ResetAll(); }

    void Draw() { canvas.Draw(game.platform.scene); }

    // Into the round: the intro is over, a few balls are daubed, and what the last
    // daubs set off (floating texts, pops, the ball's roll) has settled, so that the
    // screen stays the same from here on but for the clock.
    void IntoTheRound() {
        DemoPlayer& demo = DemoPlayer::Install(game.platform.scene.Root());
        game.StartSoloRound(4);
        Until(12);
        demo.SetEnabled(false);
        Until(15);
    }

    void Until(float time) {
        while (game.platform.loop.Time() < time) {
            game.platform.Step();
            Draw();
        }
    }

    HeadlessGame game;
    InterfaceBench::SoftwareCanvas canvas;
};

void BM_RoundScreenDraw(benchmark::State& state) {
    Bench bench;
    bench.IntoTheRound();
    int pictures = 0;
    for (auto _ : state) {
        bench.Draw();
        pictures += bench.canvas.renderer->LastFrame().pictures;
    }
    state.counters["items"] = bench.canvas.renderer->LastFrame().items;
    state.counters["new_pictures"] = pictures;
}
BENCHMARK(BM_RoundScreenDraw)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FRAMES)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_RoundScreenFrame(benchmark::State& state) {
    Bench bench;
    bench.IntoTheRound();
    int pictures = 0;
    for (auto _ : state) {
        bench.game.platform.Step();
        bench.Draw();
        pictures += bench.canvas.renderer->LastFrame().pictures;
    }
    state.counters["items"] = bench.canvas.renderer->LastFrame().items;
    state.counters["new_pictures"] = pictures;
}
BENCHMARK(BM_RoundScreenFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FRAMES)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_RoundPeakMemory(benchmark::State& state) {
    for (auto _ : state) {
        Bench bench;
        DemoPlayer::Install(bench.game.platform.scene.Root());
        bench.game.StartSoloRound(4);
        GameController& controller = bench.game.Controller();
        while (!controller.Finished && bench.game.platform.loop.Time() < 400) {
            bench.game.platform.Step();
            bench.Draw();
        }
        bench.game.platform.Advance(3);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_RoundPeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace Kestrix

BENCHMARK_MAIN();
