// kestrix-journey-runner: one start of the game as a player has it (its own backend over
// the player's folder, the real window session offscreen), played to a named place and
// left there — for the journeys that kill or quit the game at every screen.
//
//   kestrix-journey-runner --data DIR --to PLACE [--quit] [--tablet] [--language L] [--seed S]
//
// It prints, one line each, flushed:
//   STARTED <json>   what the started game holds (Kept), once the profile has loaded
//   PLACE <name>     where the start led: consent, welcome, tutorial or main_menu
//   READY <json>     at PLACE, every request answered: {"kept": Kept, "chips_before": N}
//                    (chips_before: the chips before the round's fee, in a round)
//   FAILED <why>     and exits 1
// Then, with --quit, it quits as the player closing the window does and exits 0;
// without, it goes on playing frames until it is killed (at most RUN_SECONDS).
// At the settings it flips the music switch first: a changed setting to find again.
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "Journey.h"
#include "JourneyGame.h"
#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "profile/UserData.h"
#include "ui/MainMenu.h"
#include "ui/SubMenu_Settings.h"

using namespace Kestrix;
using namespace Kestrix::Testing;

namespace {

// The whole run's bound in real time: a runner nobody kills ends by itself.
constexpr unsigned RUN_SECONDS = 240;

int Failed(const std::string& why) {
    std::cout << "FAILED " << why << std::endl;
    return 1;
}

bool FlipMusicSwitch(JourneyGame& game) {
    auto found = game.Game().scene.Root().GetComponentsInChildren<SubMenu_Settings>();
    SwitchToggle* music = found.empty() ? nullptr : found.front()->MusicSwitch.Get();
    if (!music) return false;
    game.Player().Click(music->GetNode());
    game.Wait(0.5f);
    return true;
}

// The place before a round's, where its fee is still unpaid.
std::optional<Stop> BeforeRound(Stop stop) {
    if (stop == Stop::SoloRound) return Stop::CardSelection;
    if (stop == Stop::VersusRound || stop == Stop::VersusTurn) return Stop::SocialMenu;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    alarm(RUN_SECONDS);
    JourneyGame::Options options;
    std::string to;
    bool quit = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (arg == "--data")
            options.dataDirectory = next();
        else if (arg == "--to")
            to = next();
        else if (arg == "--quit")
            quit = true;
        else if (arg == "--tablet")
            options.tablet = true;
        else if (arg == "--language")
            options.language = next();
        else if (arg == "--seed")
            options.seed = static_cast<uint32_t>(std::stoul(next()));
        else
            return Failed("unknown argument " + arg);
    }
    const std::optional<Stop> stop = StopNamed(to);
    if (options.dataDirectory.empty() || !stop) return Failed("usage: --data DIR --to PLACE");

    JourneyGame game(options);
    std::string error;
    if (!game.Start(error)) return Failed(error);
    Journey journey(game);
    if (!game.RunUntil(
            [&] {
                return journey.OpenDialog() == DialogScreenType::AnalyticsConsent ||
                       Global::CurrentUserData().IsDataLoaded();
            },
            60))
        return Failed("the game did not start: " + journey.Where());
    game.Settle();
    std::cout << "STARTED " << Kept::Now().ToJson().dump() << std::endl;
    std::cout << "PLACE " << journey.Arrival() << std::endl;

    int chipsBefore = Global::CurrentUserData().GetChips();
    if (auto before = BeforeRound(*stop)) {
        if (!journey.GoTo(*before)) return Failed(journey.failure);
        chipsBefore = Global::CurrentUserData().GetChips();
    }
    if (!journey.GoTo(*stop)) return Failed(journey.failure);
    if (*stop == Stop::Settings && !FlipMusicSwitch(game)) return Failed("no music switch");
    // What the place holds, acknowledged: every request answered.
    game.Wait(1);
    if (!game.Settle()) return Failed("the backend did not answer in time");
    nlohmann::json ready = {{"kept", Kept::Now().ToJson()}, {"chips_before", chipsBefore}};
    std::cout << "READY " << ready.dump() << std::endl;

    if (quit) return game.Quit() ? 0 : Failed("the last saves were not answered at the quit");
    for (;;) {  // a player who stays; killed from outside
        game.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
