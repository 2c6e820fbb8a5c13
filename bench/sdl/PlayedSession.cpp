// A player's session in the real window, for its memory: the game as `make play` runs
// it (the start-up on the embedded backend in this process, its SQLite file in a
// fresh data folder), played by clicks and keys through the window's session
// (tests/sdl/WindowPlayer): the consent, the first-time round, then rounds through the
// main menu — solo rounds of one to four cards from the city carousel and versus
// rounds from the social menu (a new game, or a turn of a game waiting) — each through
// its results (chests opened while keys last) back to the main menu.
//
//   BM_PlayedSession/tablet:0 (the phone), /tablet:1  one session each, in a process of
//       its own (a fresh start, as a player's), on SDL's software renderer (as the game
//       takes it on a virtual display) in the window SDL_VIDEODRIVER names (x11 under
//       Xvfb; offscreen without a display). After every round, back at the main menu,
//       it prints the process's resident memory by kind (anon, file, shmem), the
//       round's own peak, the heap's bytes in use and kept, the renderer's textures
//       and the threads; it reports the resident memory after rounds 5 and 20, the
//       highest peak and the growth from round 5 to the last (MB).
//
// BENCH_ROUNDS sets the number of rounds (20); BENCH_IN_PROCESS plays in the
// benchmark's own process (for a heap profiler: filter one layout); BENCH_EXIT_AT_END
// ends the process after the last round without freeing anything, so that a heap
// profiler's "leaked" is what the session held then.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "GameInWindow.h"
#include "Offscreen.h"
#include "WindowPlayer.h"
#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "backend/StartupScene.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/sdl/Pictures.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "results/PostGameSocial.h"
#include "server/Backend.h"
#include "ui/MainMenu.h"
#include "ui/SocialMenu.h"
#include "ui/SocialVsScreen.h"

namespace Kestrix {
namespace {

constexpr int PHONE_HEIGHT = 640, TABLET_HEIGHT = 852;

// The process's memory now, from /proc/self/status (MB, or a count).
struct Resident {
    double rss = 0, anon = 0, file = 0, shmem = 0, peak = 0;
    int threads = 0;
};

Resident ReadResident() {
    Resident r;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kb = 0;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) r.rss = kb / 1024.0;
            if (std::sscanf(line, "RssAnon: %ld kB", &kb) == 1) r.anon = kb / 1024.0;
            if (std::sscanf(line, "RssFile: %ld kB", &kb) == 1) r.file = kb / 1024.0;
            if (std::sscanf(line, "RssShmem: %ld kB", &kb) == 1) r.shmem = kb / 1024.0;
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) r.peak = kb / 1024.0;
            std::sscanf(line, "Threads: %d", &r.threads);
        }
        std::fclose(f);
    }
    return r;
}

// Starts a new peak of resident memory (Linux: "5" to clear_refs resets VmHWM).
void ResetPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// What one session reports to the process that started it.
struct Figures {
    double rss5 = 0, rssLast = 0, peakMax = 0, growth = 0;
    int rounds = 0;
    bool ok = false;
};

template <class T>
T* Find(WindowGame& game) {
    auto found = game.scene.Root().GetComponentsInChildren<T>();
    return found.empty() ? nullptr : found.front();
}

class PlayedSession {
  public:
    explicit PlayedSession(bool tablet) : _tablet(tablet) {
        // Under a display the game's own window driver, else offscreen.
        setenv("SDL_VIDEODRIVER", std::getenv("DISPLAY") ? "x11" : "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Log::SetEnabled(false);
        Pictures::UseOneFilterThread();  // as the window app does
        Memory::KeepLargeBuffersOffTheHeap();
        std::filesystem::create_directories(_folder.path / "data");
        _backend = Server::Backend::StartLocal((_folder.path / "data" / "kestrix.db").string(),
                                               KESTRIX_SOURCE_DIR "/content/static_data.json");
        BuildSettings::BaseUrl = _backend->BaseUrl();
        SdlWindow::Options shape;
        shape.software = true;
        shape.width = 1136;
        shape.height = tablet ? TABLET_HEIGHT : PHONE_HEIGHT;
        std::string error;
        _window = SdlWindow::Open(shape, error);
        if (!_window) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            std::exit(1);
        }
        SdlRenderer::Options look;
        look.artDir = KESTRIX_SOURCE_DIR "/content/art";
        look.fontFile = KESTRIX_FONT_FILE;
        _renderer = std::make_unique<SdlRenderer>(_window->Renderer(), look);
        Testing::GameInWindow::Options options;
        options.dataDirectory = _folder.path / "data";
        options.tablet = tablet;
        options.debugBuild = false;
        _run = std::make_unique<Testing::GameInWindow>(*_window, *_renderer, std::move(options));
    }
    ~PlayedSession() {
        _run.reset();
        _renderer.reset();
        _window.reset();
        _backend->Stop();
    }

    Figures Play(int rounds) {
        Figures figures;
        if (!FirstRound()) return figures;
        Report(1, "tutorial", 1, figures);
        for (int round = 2; round <= rounds; ++round) {
            ResetPeak();
            const bool versus = round % 3 == 0;
            const int cards = versus ? 2 : 1 + round % 4;
            if (!(versus ? PlayVersus() : PlaySolo(cards))) {
                std::fprintf(stderr, "round %d: %s\n", round, Player().failure.c_str());
                return figures;
            }
            Report(round, versus ? "versus" : "solo", cards, figures);
        }
        figures.ok = true;
        if (std::getenv("BENCH_EXIT_AT_END")) _exit(0);
        return figures;
    }

  private:
    // Frames until `done`, each waiting a little for the backend's answers in flight.
    bool Until(const std::function<bool()>& done, float seconds = 30) {
        return _run->RunUntil(done, seconds, 1);
    }
    DialogScreenType OpenDialog() const { return _run->OpenDialog(); }
    Testing::WindowPlayer& Player() { return _run->Player(); }

    bool FirstRound() {
        if (!Until([&] { return OpenDialog() == DialogScreenType::AnalyticsConsent; }))
            return Fail("no consent dialog");
        Player().AnswerDialog();
        if (!Until([&] { return OpenDialog() == DialogScreenType::TutorialWelcome; }))
            return Fail("no tutorial welcome");
        Player().AnswerDialog();
        if (!Until([&] { return Player().On(KestrixScreenType::Game); }))
            return Fail("no tutorial round");
        return Player().PlayRoundAndResults();
    }

    bool PlaySolo(int cards) {
        KeepChipsFor(cards);
        if (!Until([&] { return Player().On(KestrixScreenType::MainMenu); }))
            return Fail("the main menu did not come");
        AnswerDialogs();
        // After a versus round the menu comes back on the social tab.
        MainMenu* main = Find<MainMenu>(_run->Game());
        if (main->ActiveSubMenu() == MainMenuSelect::Social &&
            !Player().ClickAndSettle(main->GetNode().Find("Tabs/Tab_solo")))
            return Fail("no solo tab");
        return Player().EnterRound(cards, Shot()) && Player().PlayRoundAndResults();
    }

    // A versus turn from the social menu: a new game while none waits for the player,
    // else the game waiting longest; the round played, its results to the main menu.
    bool PlayVersus() {
        KeepChipsFor(2);
        if (!Until([&] { return Player().On(KestrixScreenType::MainMenu); }))
            return Fail("the main menu did not come");
        AnswerDialogs();
        MainMenu* main = Find<MainMenu>(_run->Game());
        SubMenu_Social* menu = Find<SubMenu_Social>(_run->Game());
        if (!Player().ClickAndSettle(main->GetNode().Find("Tabs/Tab_social")) ||
            !Until([&] { return !_run->Game().dialogs.GetActiveDialog(); }))
            return Fail("the social menu did not open");
        PlayerList* mine = menu->ListOf(PlayerListType::YourTurn);
        auto rows = mine ? mine->Buttons() : std::vector<PlayerListButton*>{};
        if (rows.empty()) {
            if (!Player().ClickAndSettle(menu->NewGameButton.Get()) ||
                !Until([&] { return OpenDialog() == DialogScreenType::NewSocialGame; }))
                return Fail("no opponent for a new game");
            Player().AnswerDialog();
        } else {
            if (!Player().ClickAndSettle(rows.back()->ActiveButton()) ||
                !Until([&] { return Player().On(KestrixScreenType::SocialVs); }))
                return Fail("no head-to-head screen");
            SocialStatsPanel* stats = Find<SocialVsScreen>(_run->Game())->SocialStats.Get();
            if (!Player().ClickAndSettle(stats->PlayNowButton.Get()) &&
                !Player().ClickAndSettle(stats->PlayNowButtonComplete.Get()))
                return Fail("the head-to-head screen offers no turn");
        }
        // The one-time reminders before a turn: "play anyway".
        if (!Until([&] {
                const DialogScreenType open = OpenDialog();
                if (open == DialogScreenType::NoPowerups || open == DialogScreenType::NoKeys)
                    Player().Click(*_run->Game().dialogs.GetActiveDialog()->ButtonNode(
                        KestrixButtonType::DialogCancel));
                return Player().On(KestrixScreenType::Game);
            }))
            return Fail("the versus round did not start");
        return PlayVersusRoundAndResults();
    }

    // The round at a person's pace, then its results: the social panel has no dismiss
    // button, its home button leads on; every other panel as after a solo round.
    bool PlayVersusRoundAndResults() {
        constexpr float FRAME = Testing::WindowPlayer::FRAME;
        float wait = 0;
        auto paced = [&](const std::function<bool()>& act) {
            if ((wait -= FRAME) <= 0 && act()) wait = Testing::WindowPlayer::THINK_TIME;
        };
        if (!Until(
                [&] {
                    paced([&] { return Player().ActInRound(); });
                    return _run->Game().screens.CurrentScreenType() == KestrixScreenType::PostGame;
                },
                300))
            return Fail("the versus round did not end in its results");
        wait = 0;
        if (!Until(
                [&] {
                    paced([&] { return ActOnVersusResults(); });
                    return Player().On(KestrixScreenType::MainMenu);
                },
                180))
            return Fail("the versus results did not lead back to the main menu");
        return true;
    }

    bool ActOnVersusResults() {
        PostGame* results = Find<PostGame>(_run->Game());
        auto* social = results ? dynamic_cast<PostGameSocial*>(results->ShownContent()) : nullptr;
        if (!social || _run->Game().dialogs.GetActiveDialog()) return Player().ActOnResults();
        if (!social->IntroFinished()) return false;
        Player().Click(*social->HomeButton.Get());
        return true;
    }

    void AnswerDialogs() {
        for (int i = 0; i < 5 && _run->Game().dialogs.GetActiveDialog(); ++i) {
            Until([] { return false; }, 0.5f);
            Player().AnswerDialog();
            Until([] { return false; }, 0.5f);
        }
    }

    // A session is about memory, not the economy: the player never runs short of chips.
    void KeepChipsFor(int cards) {
        UserData& profile = Global::CurrentUserData();
        if (profile.GetChips() < 20 + 2 * cards) profile.AddChips(100);
    }

    std::string Shot() const { return _tablet ? "session_tablet" : "session_phone"; }

    bool Fail(const std::string& what) {
        Player().failure = what;
        return false;
    }

    void Report(int round, const char* kind, int cards, Figures& figures) {
        Until([] { return false; }, 1);  // the main menu settled
        const Resident r = ReadResident();
        const struct mallinfo2 heap = mallinfo2();
        const double mb = 1 << 20;
        std::fprintf(stderr,
                     "round %2d %-8s %d card%s: resident %6.1f MB (anon %5.1f, file %4.1f, shmem "
                     "%4.1f), peak %6.1f, heap in use %5.1f of %5.1f, textures %5.1f, threads %d\n",
                     round, kind, cards, cards == 1 ? " " : "s", r.rss, r.anon, r.file, r.shmem,
                     r.peak, (heap.uordblks + heap.hblkhd) / mb, (heap.arena + heap.hblkhd) / mb,
                     _renderer->LastFrame().textureBytes / mb, r.threads);
        figures.rounds = round;
        figures.peakMax = std::max(figures.peakMax, r.peak);
        if (round == 5) figures.rss5 = r.rss;
        figures.rssLast = r.rss;
        if (round >= 5) figures.growth = r.rss - figures.rss5;
    }

    bool _tablet;
    Testing::TemporaryFolder _folder{"kestrix-session"};
    std::unique_ptr<Server::Backend> _backend;
    std::unique_ptr<SdlWindow> _window;
    std::unique_ptr<SdlRenderer> _renderer;
    std::unique_ptr<Testing::GameInWindow> _run;
};

int Rounds() {
    const char* rounds = std::getenv("BENCH_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 20;
}

// One session in a child process, as a player's own start of the game (in this one
// with BENCH_IN_PROCESS, for a heap profiler).
Figures PlayInAProcessOfItsOwn(bool tablet) {
    if (std::getenv("BENCH_IN_PROCESS")) return PlayedSession(tablet).Play(Rounds());
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Figures figures = PlayedSession(tablet).Play(Rounds());
        const bool written = write(fds[1], &figures, sizeof figures) == sizeof figures;
        _exit(written && figures.ok ? 0 : 1);
    }
    close(fds[1]);
    Figures figures;
    if (read(fds[0], &figures, sizeof figures) != sizeof figures) figures = {};
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return figures;
}

void BM_PlayedSession(benchmark::State& state) {
    const bool tablet = state.range(0) != 0;
    for (auto _ : state) {
        const Figures f = PlayInAProcessOfItsOwn(tablet);
        if (!f.ok) state.SkipWithError("the session did not play to its end");
        state.counters["rss_round5_mb"] = f.rss5;
        state.counters["rss_last_mb"] = f.rssLast;
        state.counters["peak_rss_max_mb"] = f.peakMax;
        state.counters["growth_round5_to_last_mb"] = f.growth;
    }
}
BENCHMARK(BM_PlayedSession)
    ->ArgName("tablet")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

// The player's pictures (main menu, carousel, card selection of every solo round):
// $KESTRIX_TEST_ARTIFACTS, else the temporary folder's kestrix-session-shots.
std::filesystem::path Testing::ArtifactDirectory() {
    if (const char* dir = std::getenv("KESTRIX_TEST_ARTIFACTS"); dir && *dir) return dir;
    return std::filesystem::temp_directory_path() / "kestrix-session-shots";
}

}  // namespace Kestrix

BENCHMARK_MAIN();
