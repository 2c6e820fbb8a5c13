// Round benchmarks: one frame of an 8-card round in play, and a whole autoplayed
// 8-card round.
#include <benchmark/benchmark.h>

#include "autoplay/Autoplayer.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"

namespace Kestrix {
namespace {

const std::string CONTENT = std::string(KESTRIX_SOURCE_DIR) + "/content/static_data.json";

void BM_RoundFrame8Cards(benchmark::State& state) {
    // Declared before the game, so it is destroyed after it and the sink's pointer stays valid
    // while the game is torn down.
    MemoryLogSink quiet;
    Log::SetSink(&quiet);
    HeadlessGame::Options options;
    options.contentFile = CONTENT;
    HeadlessGame game(options);
    Global::CurrentUserData().SetSeenFlag("finishedFTUI");
    Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    // Starting only begins the round; the steps up to HasStarted run before the timed loop and are
    // not measured.
    game.StartSoloRound(8);
    while (!game.Controller().HasStarted()) game.platform.Step();
    // Counts on across restarted rounds, so UseLastChance falls on frames 3000, 6000 and so on of
    // the whole run, not of one round.
    int frames = 0;
    for (auto _ : state) {
        game.platform.Step();
        // Keep the round in play: the clock must not run out under the benchmark.
        if (++frames % 3000 == 0) game.Controller().UseLastChance();
        // With under 10 left on the clock the round is replaced by a new one, with the timer
        // paused so that only frames in play count.
        if (game.Controller().ExactTimeLeft() < 10) {
            state.PauseTiming();
            game.Controller().CleanupGame();
            game.platform.Advance(3);
            game.StartSoloRound(8);
            while (!game.Controller().HasStarted()) game.platform.Step();
            state.ResumeTiming();
        }
    }
    ProcessState::ResetAll();
}
BENCHMARK(BM_RoundFrame8Cards)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The same frame with a spotlight always running: its marks move at every call and
// one randomizer routine per card keeps turning the cards' emitters.
void BM_RoundFrame8CardsSpotlight(benchmark::State& state) {
    MemoryLogSink quiet;
    Log::SetSink(&quiet);
    HeadlessGame::Options options;
    options.contentFile = CONTENT;
    HeadlessGame game(options);
    UserData& profile = Global::CurrentUserData();
    profile.SetSeenFlag("finishedFTUI");
    profile.SetSeenFlag("card_wheel_tutorial_dialog");
    profile.AddItem("spotlight", 1000000, false);
    GameController& round = game.Controller();
    game.StartSoloRound(8);
    while (!round.HasStarted()) game.platform.Step();
    int frames = 0;
    for (auto _ : state) {
        // Once a spotlight ends, the meter is filled and the next one started inside the timed
        // part, so its activation counts towards that frame.
        if (!round.IsSpotlightActive()) {
            round.PowerUpMeter = 1;
            round.UsePowerUp();
        }
        game.platform.Step();
        // An extra ball every 30 frames, ten in 300, uses up the supply sooner; hence the restart
        // below also checks for no balls left.
        if (++frames % 30 == 0) round.GenerateBall();
        if (round.RemainingBallCount() == 0 || round.ExactTimeLeft() < 10) {
            state.PauseTiming();
            round.CleanupGame();
            game.platform.Advance(3);
            game.StartSoloRound(8);
            while (!round.HasStarted()) game.platform.Step();
            state.ResumeTiming();
        }
    }
    ProcessState::ResetAll();
}
BENCHMARK(BM_RoundFrame8CardsSpotlight)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_AutoplayedRound8Cards(benchmark::State& state) {
    MemoryLogSink quiet;
    Log::SetSink(&quiet);
    // Iterations play seeds 1, 2, 3 and so on: the rounds differ within a run, yet every run
    // repeats the same sequence.
    uint32_t seed = 1;
    for (auto _ : state) {
        Autoplayer::Options options;
        options.cards = 8;
        options.seed = seed++;
        options.skill = Autoplayer::Skill::Sloppy;
        options.contentFile = CONTENT;
        // Building and destroying the player is timed along with its round.
        Autoplayer player(options);
        benchmark::DoNotOptimize(player.PlayRound());
        // Empties the log after each round, so its lines do not pile up over the iterations.
        quiet.Clear();
    }
    ProcessState::ResetAll();
}
// CPU time covers all threads of the process, while wall-clock time decides how many iterations
// run.
BENCHMARK(BM_AutoplayedRound8Cards)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace Kestrix

BENCHMARK_MAIN();
