// A social turn's fee and its game when the game's process ends during the turn: the
// game of its own process is killed (SIGKILL) with everything it had sent stored,
// then the player starts the game again against the same backend.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <sstream>

#include "LiveBackend.h"
#include "autoplay/SocialCareer.h"
#include "autoplay/SocialDriver.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/Cache.h"
#include "profile/UserData.h"
#include "social/Game.h"

namespace Kestrix {
namespace {

using Testing::LiveBackend;

// What the killed game reports: its chips before the turn and when it was killed.
struct Report {
    int32_t before = -1, atKill = -1;
    std::string error;
};

// One turn of the killed game: the career is logged in; returns "" or what failed.
using Turn = std::function<std::string(SocialCareer& career)>;

class SocialTurnKilled : public ::testing::Test {
  protected:
    SocialTurnKilled() { Log::SetSink(&log); }
    ~SocialTurnKilled() override {
        if (HasFailure()) {
            for (const auto& line : log.Lines()) std::cerr << line.text << "\n";
        }
        ProcessState::ResetAll();
    }

    // Plays `turn` as `player` in a process of its own and kills it once everything
    // the turn sent has been answered. The process is forked before the backend starts
    // its threads (`backend` is made here) and learns the backend's address through a
    // pipe.
    Report PlayAndKill(std::unique_ptr<LiveBackend>& backend, const std::string& player,
                       const Turn& turn) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return {-1, -1, "no pipe"};
        const pid_t pid = fork();
        if (pid < 0) return {-1, -1, "no fork"};
        if (pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            const std::string url = Testing::FirstLineOf(toChild[0], 60);
            const std::string line = Child(url, player, turn) + "\n";
            if (write(fromChild[1], line.data(), line.size()) < 0) _exit(2);
            pause();  // until killed
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        backend = std::make_unique<LiveBackend>();
        const std::string url = backend->BaseUrl() + "\n";
        Report report;
        if (write(toChild[1], url.data(), url.size()) < 0) report.error = "no address sent";
        const std::string line = Testing::FirstLineOf(fromChild[0], 120);
        kill(pid, SIGKILL);  // no chance to save anything more on the way out
        int status = 0;
        waitpid(pid, &status, 0);
        close(toChild[1]);
        close(fromChild[0]);
        std::istringstream in(line);
        if (!(in >> report.before >> report.atKill)) report.error = "the game said: " + line;
        return report;
    }

    // The killed process's part: "<chips before> <chips at the end>", or what failed.
    static std::string Child(const std::string& url, const std::string& player, const Turn& turn) {
        if (url.empty()) return "error: no backend address";
        SocialCareer career(LiveBackend::CareerOptionsFor(url, player));
        std::string error;
        if (!career.Login(error)) return "error: " + error;
        const int32_t before = Global::CurrentUserData().GetChips();
        if (std::string failed = turn(career); !failed.empty()) return "error: " + failed;
        if (!career.Base().RunUntil(Career::TransactionsIdle, error)) return "error: " + error;
        return std::to_string(before) + " " + std::to_string(Global::CurrentUserData().GetChips());
    }

    // The player starting the game again after the kill.
    static std::unique_ptr<SocialCareer> StartAgain(LiveBackend& backend,
                                                    const std::string& player) {
        Cache::Clear();
        auto career = std::make_unique<SocialCareer>(backend.CareerOptions(player));
        std::string error;
        EXPECT_TRUE(career->Login(error)) << error;
        return career;
    }

    MemoryLogSink log;
};

// Into a new game's first round, a few seconds of it played; then `midRound`.
Turn IntoANewGamesRound(std::function<void()> midRound) {
    return [midRound](SocialCareer& career) -> std::string {
        SocialDriver driver(career.Base());
        std::string error;
        if (!driver.OpenSocialMenu(error) || !driver.EnterTurn(true, error)) return error;
        career.Base().Game().platform.Advance(3);
        midRound();
        return "";
    };
}

TEST_F(SocialTurnKilled, ATurnLostMidRoundCostsNothingAndOnePlayedIsListedAndPaidOnce) {
    struct Case {
        const char* name;
        Turn turn;
        bool listed;  // the game is listed and the fee spent
    };
    const Case cases[] = {
        {"killed mid-round after a save of the profile", IntoANewGamesRound([] {
             UserData& profile = Global::CurrentUserData();
             profile.MarkDirty();
             profile.Save();
         }),
         false},
        {"closed mid-round (the quit's save)",
         IntoANewGamesRound([] { Global::CurrentUserData().SaveIfChanged(); }), false},
        {"killed after the round's results",
         [](SocialCareer& career) -> std::string {
             std::string error;
             return career.PlayTurn(error) ? "" : error;
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string player = "social-killed-" + std::to_string(++n);
        std::unique_ptr<LiveBackend> backend;
        const Report report = PlayAndKill(backend, player, c.turn);
        ASSERT_TRUE(report.error.empty()) << report.error;
        ASSERT_TRUE(backend);
        if (!c.listed) {
            ASSERT_EQ(report.atKill, report.before - 5) << "the turn was paid";
        }

        auto again = StartAgain(*backend, player);
        UserData& profile = Global::CurrentUserData();
        EXPECT_EQ(profile.GetGames().size(), c.listed ? 1u : 0u);
        EXPECT_EQ(profile.GetChips(), c.listed ? report.atKill : report.before);
    }
}

}  // namespace
}  // namespace Kestrix
