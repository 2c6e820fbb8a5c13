// A player stopped at every screen — the window closed, or the process killed — and the
// game started again over the same folder: the restart must show everything the game had
// acknowledged there (consent, tutorial done, level, chips, games, switches), and must not
// ask again for what was answered. Each leg is a run of the journey runner, a program of
// its own, so a SIGKILL takes the whole game with its embedded backend, as it would a
// player's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Journey.h"
#include "JourneyGame.h"

namespace Kestrix::Testing {
namespace {

// Real time a leg may take at most (a start, the way there, the answers).
constexpr int LEG_SECONDS = 120;

// One run of the journey runner: its lines by their first word.
class RunnerLeg {
  public:
    RunnerLeg(const std::filesystem::path& data, Stop to, bool quit) {
        int out[2];
        if (pipe(out) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> args = {KESTRIX_JOURNEY_RUNNER, "--data", data.string(),
                                             "--to", ToString(to)};
            if (quit) args.push_back("--quit");
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        _out = out[0];
    }
    ~RunnerLeg() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        if (_out >= 0) close(_out);
    }

    // Reads lines until one begins with `word` (or FAILED, or the end, or the deadline).
    std::optional<std::string> Await(const std::string& word) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(LEG_SECONDS);
        for (;;) {
            for (size_t end; (end = _buffer.find('\n')) != std::string::npos;) {
                const std::string line = _buffer.substr(0, end);
                _buffer.erase(0, end + 1);
                lines[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
                if (line.rfind(word + " ", 0) == 0) return lines[word];
                if (line.rfind("FAILED", 0) == 0) return std::nullopt;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{_out, POLLIN, 0};
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t n = read(_out, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            _buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    void Kill() {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
    // The exit code once it has ended by itself (at most LEG_SECONDS), else -1.
    int Exit() {
        for (int i = 0; i < LEG_SECONDS * 10; ++i) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(100 * 1000);
        }
        return -1;
    }

    std::map<std::string, std::string> lines;

  private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _buffer;
};

struct Case {
    const char* name;
    bool kill;               // else the window is closed
    std::vector<Stop> legs;  // the places, in the order the player goes to them
};

class StopAndRestart : public ::testing::TestWithParam<Case> {};

// What a restart must show after a stop at `stop`, which was READY with `ready`: all of
// it, but in a round its fee may have come back (with a new versus game that went with it).
void ExpectKept(Stop stop, const nlohmann::json& ready, const Kept& after) {
    const Kept kept = Kept::FromJson(ready.at("kept"));
    if (after == kept) return;
    Kept refunded = kept;
    refunded.chips = ready.at("chips_before");
    if (stop == Stop::SoloRound && after == refunded) return;
    if (stop == Stop::VersusRound || stop == Stop::VersusTurn) {
        if (after == refunded) return;
        --refunded.games;
        if (after == refunded) return;
    }
    ADD_FAILURE() << "after a stop at " << ToString(stop) << " the restart showed " << after
                  << "\n  but the game had acknowledged " << kept;
}

TEST_P(StopAndRestart, TheRestartShowsEverythingAcknowledged) {
    const Case& c = GetParam();
    TemporaryFolder folder("kestrix-stops");
    std::optional<nlohmann::json> ready;
    std::optional<Stop> stoppedAt;
    for (size_t i = 0; i <= c.legs.size(); ++i) {
        // The last leg only starts the game once more, to see what the last stop kept.
        const Stop to = i < c.legs.size() ? c.legs[i] : Stop::MainMenu;
        const bool last = i == c.legs.size();
        SCOPED_TRACE(std::string("leg to ") + ToString(to));
        RunnerLeg leg(folder.path / "data", to, c.kill ? last : true);
        const auto started = leg.Await("PLACE");
        ASSERT_TRUE(started) << "the game did not start: " << leg.lines["FAILED"];
        const Kept after = Kept::FromJson(nlohmann::json::parse(leg.lines["STARTED"]));
        if (ready) {
            ExpectKept(*stoppedAt, *ready, after);
            if (after.consent) {
                EXPECT_NE(*started, "consent") << "consent asked for again";
            }
            if (after.tutorialDone) {
                EXPECT_EQ(*started, "main_menu") << "after the tutorial, the main menu";
            }
        }
        const auto at = leg.Await("READY");
        ASSERT_TRUE(at) << "did not reach " << ToString(to) << ": " << leg.lines["FAILED"];
        ready = nlohmann::json::parse(*at);
        stoppedAt = to;
        if (c.kill && !last) {
            leg.Kill();
        } else {
            EXPECT_EQ(leg.Exit(), 0) << "the quit: " << leg.lines["FAILED"];
        }
    }
}

const Case CASES[] = {
    {"KilledAtEveryScreen",
     true,
     {Stop::Consent, Stop::TutorialResults, Stop::MainMenu, Stop::CardSelection, Stop::Results,
      Stop::Shop, Stop::SlotMachine, Stop::Settings, Stop::SocialMenu}},
    {"QuitAtEveryScreen",
     false,
     {Stop::Consent, Stop::TutorialResults, Stop::MainMenu, Stop::CardSelection, Stop::Results,
      Stop::Shop, Stop::SlotMachine, Stop::Settings, Stop::SocialMenu}},
    {"KilledInAPaidRound", true, {Stop::SoloRound, Stop::SoloRound}},
    {"QuitInAPaidRound", false, {Stop::SoloRound, Stop::SoloRound}},
    {"QuitInTheTutorial", false, {Stop::Tutorial, Stop::MainMenu}},
    {"KilledInTheTutorial", true, {Stop::Tutorial, Stop::MainMenu}},
    // A new versus game is stored with its first score: a round lost before it takes the
    // game with it and gives the fee back.
    {"KilledInAVersusRound", true, {Stop::VersusRound, Stop::SocialMenu}},
    {"QuitInAVersusRound", false, {Stop::VersusRound, Stop::SocialMenu}},
};

std::string Named(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Screens, StopAndRestart, ::testing::ValuesIn(CASES), Named);

}  // namespace
}  // namespace Kestrix::Testing
