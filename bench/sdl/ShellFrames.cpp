// Frames of the interface shell on SDL's software renderer, drawn into memory, for
// the phone (1136 x 640) and the tablet (1136 x 852) canvas. Each iteration is one
// whole frame: the game's tick, then the draw list built and executed.
//
//   BM_ScreenTransitionFrame  a frame during a screen switch: the round's screen and
//                             the intro screen sliding past each other, back and forth
//   BM_DialogEntranceFrame    a frame during a dialog's entrance over a round: the
//                             panel popping in, the background dimming; then closed
//                             and opened again (the renderer's caches warm)
//   BM_DialogEntranceFrameCold  the same with the renderer's caches emptied before
//                             every entrance: the first time a dialog is seen
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "SoftwareCanvas.h"
#include "autoplay/HeadlessGame.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sdl/Renderer.h"
#include "profile/UserData.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix {
namespace {

class ShellBench {
  public:
    explicit ShellBench(bool tablet) : game(InterfaceBench::GameOptions(tablet)), canvas(tablet) {
        Global::CurrentUserData().SetSeenFlag("finishedFTUI");
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    }
    ~ShellBench() { ProcessState::ResetAll(); }
    void Frame() {
        game.platform.Step();
        canvas.Draw(game.platform.scene);
    }
    // A renderer with empty caches, its round's pictures drawn once.
    void FreshRenderer() {
        canvas.FreshRenderer();
        for (int i = 0; i < 3; ++i) Frame();
    }
    // Into a round with four cards, its intro over.
    void IntoTheRound() {
        game.StartSoloRound(4);
        for (int i = 0; i < 60 * 4; ++i) Frame();
    }

    HeadlessGame game;
    InterfaceBench::SoftwareCanvas canvas;
};

void BM_ScreenTransitionFrame(benchmark::State& state) {
    ShellBench bench(state.range(0) != 0);
    bench.IntoTheRound();
    ScreenManager& screens = bench.game.screens;
    // The intro screen slides too, so that every frame here is a frame of a slide.
    screens.GetScreenInstanceByType(KestrixScreenType::Intro)->Transition = TransitionType::Slide;
    bool toIntro = true;
    int frames = 0;
    for (auto _ : state) {
        if (!screens.Transitioning()) {
            state.PauseTiming();
            screens.ShowScreen(
                toIntro ? KestrixScreenType::Intro : KestrixScreenType::Game,
                toIntro ? TransitionSlideDirection::FromLeft : TransitionSlideDirection::FromRight);
            toIntro = !toIntro;
            bench.game.platform.Step();  // the pre-load completes and the slide starts
            state.ResumeTiming();
        }
        bench.Frame();
        ++frames;
    }
    state.counters["items"] = bench.canvas.renderer->LastFrame().items;
}
BENCHMARK(BM_ScreenTransitionFrame)
    ->ArgName("tablet")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void DialogEntrances(benchmark::State& state, bool cold) {
    ShellBench bench(state.range(0) != 0);
    bench.IntoTheRound();
    DialogScreenManager& dialogs = bench.game.dialogs;
    int shown = 0;
    double frames = 0, pictures = 0, texts = 0;
    if (!cold) {  // both dialogs seen once: their pictures and texts are in the caches
        for (auto type : {DialogScreenType::MessageGameExit, DialogScreenType::OutOfChips}) {
            dialogs.ShowDialog(type);
            for (int i = 0; i < 20; ++i) bench.Frame();
            dialogs.CloseDialog();
            for (int i = 0; i < 20; ++i) bench.Frame();
        }
    }
    for (auto _ : state) {
        DialogScreen* top = dialogs.GetActiveDialog();
        if (!top || top->Shown()) {
            state.PauseTiming();
            if (top) dialogs.CloseDialog();
            for (int i = 0; i < 20; ++i) bench.Frame();  // the outro ends
            if (cold) bench.FreshRenderer();
            dialogs.ShowDialog(shown++ % 2 ? DialogScreenType::MessageGameExit
                                           : DialogScreenType::OutOfChips);
            state.ResumeTiming();
        }
        bench.Frame();
        ++frames;
        pictures += bench.canvas.renderer->LastFrame().pictures;
        texts += bench.canvas.renderer->LastFrame().texts;
    }
    state.counters["items"] = bench.canvas.renderer->LastFrame().items;
    state.counters["new_pictures_per_frame"] = pictures / std::max(1.0, frames);
    state.counters["new_texts_per_frame"] = texts / std::max(1.0, frames);
}

void BM_DialogEntranceFrame(benchmark::State& state) {
    DialogEntrances(state, false);
}
BENCHMARK(BM_DialogEntranceFrame)
    ->ArgName("tablet")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_DialogEntranceFrameCold(benchmark::State& state) {
    DialogEntrances(state, true);
}
BENCHMARK(BM_DialogEntranceFrameCold)
    ->ArgName("tablet")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
}  // namespace Kestrix

BENCHMARK_MAIN();
