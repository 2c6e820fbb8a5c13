// Frames with the interface's busiest particle effects running, drawn by SDL's
// software renderer into memory, for the phone (1136 x 640) and the tablet
// (1136 x 852) canvas. Each iteration is one whole frame: the game's tick (which moves
// every particle), then the draw list built and executed. Target: median <= 4 ms.
//
//   BM_FreezeSnowFrame    a four-card round under a freeze: the snow over the whole
//                         screen, the full meter's sparkles and a spotlight's sparks
//   BM_IntroBubblesFrame  the start-up background's rising bubbles behind the intro
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "SoftwareCanvas.h"
#include "autoplay/HeadlessGame.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sdl/Renderer.h"
#include "profile/UserData.h"
#include "round/BingoCard.h"
#include "round/BingoCardSlot.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix {
namespace {

class ParticleBench {
  public:
    explicit ParticleBench(bool tablet)
        : game(InterfaceBench::GameOptions(tablet)), canvas(tablet) {
        Global::CurrentUserData().SetSeenFlag("finishedFTUI");
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    }
    ~ParticleBench() { ProcessState::ResetAll(); }
    void Frame() {
        game.platform.Step();
        canvas.Draw(game.platform.scene);
    }
    int Particles() {
        int n = 0;
        for (auto* e :
             game.platform.scene.Root().GetComponentsInChildren<UIParticleEmitter>(false)) {
            for (const auto& p : e->Particles()) n += p->IsEnabled() ? 1 : 0;
        }
        return n;
    }

    HeadlessGame game;
    InterfaceBench::SoftwareCanvas canvas;
};

void BM_FreezeSnowFrame(benchmark::State& state) {
    ParticleBench bench(state.range(0) != 0);
    bench.game.StartSoloRound(4);
    for (int i = 0; i < 60 * 4; ++i) bench.Frame();  // the intro is over
    GameController& round = bench.game.Controller();
    round.TimeFrozen = true;  // the clock stands still: the round never ends here
    round.AddFreezeTime(1e6f);
    round.PowerUpMeter = 1;
    round.PowerUpProgress(1);
    if (BingoCard* card = round.CardAt(0)) {
        card->SetSpotlightParticles(true);
        card->SpotlightNumber(card->GetAllCardSlots()[0]->BingoNumber());
    }
    for (int i = 0; i < 60 * 3; ++i) bench.Frame();  // every flake released, caches warm
    double pictures = 0, frames = 0;
    for (auto _ : state) {
        bench.Frame();
        pictures += bench.canvas.renderer->LastFrame().pictures;
        ++frames;
    }
    state.counters["particles"] = bench.Particles();
    state.counters["items"] = bench.canvas.renderer->LastFrame().items;
    state.counters["new_pictures_per_frame"] = pictures / std::max(1.0, frames);
}
BENCHMARK(BM_FreezeSnowFrame)
    ->ArgName("tablet")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_IntroBubblesFrame(benchmark::State& state) {
    ParticleBench bench(state.range(0) != 0);
    for (int i = 0; i < 60 * 6; ++i) bench.Frame();  // every bubble released
    for (auto _ : state) bench.Frame();
    state.counters["particles"] = bench.Particles();
    state.counters["items"] = bench.canvas.renderer->LastFrame().items;
}
BENCHMARK(BM_IntroBubblesFrame)
    ->ArgName("tablet")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
}  // namespace Kestrix

BENCHMARK_MAIN();
