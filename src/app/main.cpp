// kestrix: the game. It opens the window straight into a solo round (the start-up
// sequence and the menus take over that entry as they are built), or plays solo
// rounds headless by itself; the backend joins it as it is built.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#ifdef KESTRIX_WINDOW
#include "app/WindowApp.h"
#endif
#include "autoplay/Autoplayer.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Random.h"

using namespace Kestrix;

namespace {

int RunAutoplay(const CommandLine& cl) {
    Autoplayer::Options options;
    options.cards = cl.cards;
    options.seed = cl.seed ? *cl.seed : Random::EntropySeed();
    options.skill = cl.skill == "sloppy" ? Autoplayer::Skill::Sloppy : Autoplayer::Skill::Perfect;
    options.tablet = cl.tablet;
    options.debugBuild = Device::DEBUG_BUILD;
    options.contentFile =
        cl.content.empty() ? (Paths::ContentDirectory() / "static_data.json").string() : cl.content;
    Autoplayer player(options);
    if (!player.Game().ContentLoaded()) {
        std::cerr << "kestrix: could not read the content file " << options.contentFile << "\n";
        return 1;
    }
    const Autoplayer::Result result = player.PlayRound();
    if (cl.json) {
        std::cout << Autoplayer::ToJson(result).dump() << "\n";
    } else {
        std::cout << "Round of " << result.cards << " cards (" << Autoplayer::ToString(result.skill)
                  << ", seed " << result.seed << "): score " << result.score << ", "
                  << result.bingos << " bingos, " << result.balls.size() << " balls, " << result.xp
                  << " XP, " << result.coins << " coins, " << result.chests << " chests, "
                  << result.keys << " keys, " << result.penalties << " penalties"
                  << (result.perfect ? ", perfect" : "") << "\n";
    }
    return result.finished ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto cl = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!cl) {
        std::cerr << "kestrix: " << error << "\n" << CommandLine::Usage();
        return 2;
    }
    if (cl->help) {
        std::cout << CommandLine::Usage();
        return 0;
    }
    // Debug builds log from Info up (Warning up beside a JSON report); release builds
    // write no log output unless --log asks for it.
    Log::SetMinimumLevel(cl->logLevel.value_or(cl->json ? LogLevel::Warning : LogLevel::Info));
    Log::SetEnabled(Device::DEBUG_BUILD || cl->logLevel.has_value());
    if (cl->headless) {
        if (!cl->autoplay) {
            std::cerr << "kestrix: --headless plays rounds by itself only; add --autoplay\n"
                      << CommandLine::Usage();
            return 2;
        }
        return RunAutoplay(*cl);
    }
#ifdef KESTRIX_WINDOW
    return RunWindow(*cl);
#else
    std::cerr << "kestrix: this build has no window; try --headless --autoplay\n"
              << CommandLine::Usage();
    return 2;
#endif
}
