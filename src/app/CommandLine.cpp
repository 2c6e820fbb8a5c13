#include "app/CommandLine.h"

#include <charconv>

namespace Kestrix {
namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const char* CommandLine::Usage() {
    return "usage: kestrix --headless --autoplay [--cards N] [--seed S] [--skill perfect|sloppy]\n"
           "               [--tablet] [--json] [--content FILE]\n"
           "  --headless        run without a window\n"
           "  --autoplay        play one solo round by itself and report it\n"
           "  --cards N         cards in the round, 1 to 8 (default 4)\n"
           "  --seed S          seed of the random generator (default 1)\n"
           "  --skill K         perfect (default) or sloppy\n"
           "  --tablet          the tablet layout\n"
           "  --json            print the report as one JSON object\n"
           "  --content FILE    game content (default content/static_data.json)\n";
}

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args,
                                              std::string& error) {
    CommandLine cl;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--autoplay") {
            cl.autoplay = true;
        } else if (arg == "--json") {
            cl.json = true;
        } else if (arg == "--tablet") {
            cl.tablet = true;
        } else if (arg == "--phone") {
            cl.tablet = false;
        } else if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--cards") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, cl.cards) || cl.cards < 1 || cl.cards > 8) {
                error = "--cards must be a number from 1 to 8, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, cl.seed)) {
                error = "--seed must be a whole number from 0 to 4294967295, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--skill") {
            if (!value(cl.skill)) return std::nullopt;
            if (cl.skill != "perfect" && cl.skill != "sloppy") {
                error = "--skill must be perfect or sloppy, not " + cl.skill;
                return std::nullopt;
            }
        } else if (arg == "--content") {
            if (!value(cl.content)) return std::nullopt;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return cl;
}

}  // namespace Kestrix
