#pragma once
// The game's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kestrix {

struct CommandLine {
    bool headless = false;
    bool autoplay = false;
    bool json = false;
    bool tablet = false;  // --tablet: the tablet layout
    bool phone = false;   // --phone: the phone layout (window; default: the window's shape decides)
    bool help = false;
    int cards = 4;
    uint32_t seed = 1;
    std::string skill = "perfect";
    std::string content;
    std::string language;  // --language CODE: the interface language (default: the locale's)

    // The window.
    int debugRound = 4;      // cards of the solo round the window opens into
    std::string screenshot;  // write a frame as PNG, then quit
    float after = 2.5f;      // ... after this much game time, seconds
    int windowWidth = 0;     // --window WxH; 0: the layout's reference size
    int windowHeight = 0;
    bool demo = false;      // the round plays itself
    bool software = false;  // SDL's software renderer

    // Parses argv; on a mistake returns nullopt and sets `error`.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& args,
                                            std::string& error);
    static const char* Usage();
};

}  // namespace Kestrix
