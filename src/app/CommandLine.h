#pragma once
// The game's command line.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace Kestrix {

struct CommandLine {
    bool headless = false;
    bool autoplay = false;
    bool json = false;
    bool tablet = false;  // --tablet: the tablet layout
    bool phone = false;   // --phone: the phone layout (window; default: the window's shape decides)
    bool help = false;
    int cards = 4;
    std::optional<uint32_t> seed;      // --seed; without it, a fresh seed each run
    std::optional<LogLevel> logLevel;  // --log LEVEL
    std::string skill = "perfect";
    std::string content;
    std::string language;  // --language CODE: the interface language (default: the locale's)

    // Autoplay with a career: --rounds N rounds as one player against a backend.
    bool career = false;
    int rounds = 0;
    std::string server;   // --server URL; empty: the embedded backend in a temporary folder
    std::string player;   // --player ID, the device identity; empty: a new player
    bool social = false;  // --social: the career plays social turns
    int buyEvery = 0;     // --buy-every N: a sandbox-store purchase before every Nth round
    // The start-up (also --server above).
    std::vector<std::string> links;             // --link URL: deep links to follow
    std::map<std::string, std::string> config;  // --config KEY=VALUE
    bool startOnly = false;                     // quit once the game has started

    // The window.
    bool offlineRound = false;  // --debug-round given: straight into a round, no backend
    int debugRound = 4;         // cards of the solo round the window opens into
    std::string screenshot;     // write a frame as PNG, then quit
    float after = 2.5f;         // ... after this much game time, seconds
    int windowWidth = 0;        // --window WxH; 0: the layout's reference size
    int windowHeight = 0;
    bool demo = false;      // the round plays itself
    bool software = false;  // SDL's software renderer

    // Parses argv; on a mistake returns nullopt and sets `error`.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& args,
                                            std::string& error);
    static const char* Usage();
};

}  // namespace Kestrix
