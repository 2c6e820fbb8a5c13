// Cold start: from starting the kestrix process to the game's start signal (StartGame),
// on the embedded backend — for a fresh install (an empty data folder: the backend seeds
// its database, the device registers) and for a returning player (automatic login),
// headless and in the window under SDL's dummy video driver. Each iteration is one
// process, timed from spawning it to its "kestrix: started" line; the median of the
// repetitions is the figure to read.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path NewFolder() {
    std::random_device entropy;
    auto path = fs::temp_directory_path() / ("kestrix-bench-" + std::to_string(entropy()));
    fs::create_directories(path);
    return path;
}

// Runs the game once over `home`; the seconds from spawning to "kestrix: started".
double StartOnce(const fs::path& home, bool window) {
    std::vector<std::string> env = {"XDG_DATA_HOME=" + (home / "data").string(),
                                    "XDG_CONFIG_HOME=" + (home / "config").string(),
                                    "HOME=" + home.string(),
                                    "SDL_VIDEODRIVER=dummy",
                                    "SDL_AUDIODRIVER=dummy",
                                    "SDL_FRAMEBUFFER_ACCELERATION=0"};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {KESTRIX_BINARY, "--start-only"};
    if (!window) args.push_back("--headless");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    double seconds = -1;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
        if (seconds < 0 && text.find("kestrix: started") != std::string::npos) {
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (seconds < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the game did not start: " + text);
    return seconds;
}

void ColdStart(benchmark::State& state, bool window, bool returning) {
    const fs::path home = NewFolder();
    try {
        if (returning) StartOnce(home, window);  // the install and its registration
        for (auto _ : state) {
            if (!returning) {
                state.PauseTiming();
                fs::remove_all(home / "data");
                state.ResumeTiming();
            }
            state.SetIterationTime(StartOnce(home, window));
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    fs::remove_all(home);
}

}  // namespace

BENCHMARK_CAPTURE(ColdStart, headless_fresh_install, false, false)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColdStart, headless_returning_player, false, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColdStart, window_fresh_install, true, false)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColdStart, window_returning_player, true, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
