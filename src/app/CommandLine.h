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
    bool tablet = false;
    bool help = false;
    int cards = 4;
    uint32_t seed = 1;
    std::string skill = "perfect";
    std::string content;

    // Parses argv; on a mistake returns nullopt and sets `error`.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& args,
                                            std::string& error);
    static const char* Usage();
};

}  // namespace Kestrix
