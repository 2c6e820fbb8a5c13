/*
 * Turns the argument list into a CommandLine or into one error message. Parse walks the arguments
 * once from left to right, checks each value as it reads it through the small parsers in the
 * unnamed namespace, and stops at the first mistake. Rules that involve several options are
 * checked after the walk, so the order in which options are given does not matter to them. Usage
 * holds the help text, whose limits and defaults are written out by hand and have to be kept in
 * step with Parse and with the initial values in the struct.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <utility>

#include "app/AppSettings.h"
#include "backend/BuildSettings.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

// Accepts the text only if from_chars consumes all of it: "8x" stops at the x and fails, and so do
// an empty text, a leading blank or plus sign, and a number too large for T. For an unsigned T a
// minus sign fails too. After a failure such as "8x" the 8 has already been written to out, so
// callers must not use out when this returns false.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "WxH", each side within the window's limits.
bool ParseSize(const std::string& text, int& width, int& height) {
    // The split is at the first lowercase x, so "1024x768" gives 1024 and 768, while "1024x768x2"
    // leaves "768x2" for the height, which ParseNumber refuses.
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    if (!ParseNumber(text.substr(0, x), width) || !ParseNumber(text.substr(x + 1), height))
        return false;
    // The limits are inclusive and apply to each side separately: 320x200 passes, 200x320 fails on
    // its width.
    return width >= 320 && height >= 200 && width <= 8192 && height <= 8192;
}

// Names match exactly and in lowercase. No match returns nullopt, which Parse takes as the sign of
// a bad value.
std::optional<LogLevel> ParseLogLevel(const std::string& text) {
    static const std::pair<const char*, LogLevel> LEVELS[] = {{"verbose", LogLevel::Verbose},
                                                              {"debug", LogLevel::Debug},
                                                              {"info", LogLevel::Info},
                                                              {"warning", LogLevel::Warning},
                                                              {"error", LogLevel::Error}};
    for (const auto& [name, level] : LEVELS) {
        if (text == name) return level;
    }
    return std::nullopt;
}

}  // namespace

// The adjacent literals join into a single string that lives as long as the program, so the caller
// has nothing to free.
const char* CommandLine::Usage() {
    return "usage: kestrix [--server URL] [--link URL] [--config KEY=VALUE] [--start-only]\n"
           "               [--phone|--tablet] [--window WxH] [--seed S] [--software]\n"
           "       kestrix --debug-round N [--phone|--tablet] [--window WxH] [--seed S] "
           "[--demo]\n"
           "               [--language CODE]\n"
           "               [--screenshot FILE [--after SECONDS]] [--software] [--content FILE]\n"
           "       kestrix --headless --autoplay [--cards N] [--seed S] [--skill perfect|sloppy]\n"
           "               [--tablet] [--json] [--content FILE]\n"
           "       kestrix --headless --autoplay --rounds N [--server URL] [--player ID] [--cards "
           "N]\n"
           "               [--seed S] [--skill perfect|sloppy] [--content FILE] [--social]\n"
           "               [--buy-every N]\n"
           "  --server URL      play on a running kestrix-server (http or https); default: the\n"
           "                    game's own backend, in-process, its data in the XDG data folder\n"
           "  --link URL        follow a deep link once signed in (kestrix://spinforchips,\n"
           "                    kestrix://visitstore); a game already running takes it\n"
           "                    and this start ends. A bare kestrix: URL is a --link too\n"
           "  --config K=V      a remote-configuration value, over the config file's\n"
           "                    (XDG config folder, kestrix/config.json)\n"
           "  --start-only      quit as soon as the game has started (with --headless too)\n"
           "  --debug-round N   open the window straight into a solo round of N cards, without\n"
           "                    a backend\n"
           "  --phone, --tablet the phone or tablet layout (default: the window's shape decides)\n"
           "  --window WxH      the window's starting size, e.g. 1024x768\n"
           "  --demo            the round plays itself\n"
           "  --screenshot FILE write a frame as PNG after --after SECONDS of game time (default\n"
           "                    2.5), then quit; needs no display\n"
           "  --software        draw with SDL's software renderer\n"
           "  --language CODE   the interface language: en de es fr it ja ko pt ru tr zh tl\n"
           "                    (default: the desktop's locale, LC_ALL / LC_MESSAGES / LANG)\n"
           "  keys in a round:  Space next ball, B bingo, P power-up, 1-8 and Tab cards,\n"
           "                    Esc the exit dialog (or closes the open one), F11 full screen\n"
           "  --headless        run without a window\n"
           "  --autoplay        play one solo round by itself and report it\n"
           "  --cards N         cards in the round, 1 to 8 (default 4)\n"
           "  --seed S          seed of the random generator (default: a fresh one each run)\n"
           "  --log LEVEL       write log lines from LEVEL up to stderr: verbose, debug, info,\n"
           "                    warning or error (release builds write none without it)\n"
           "  --skill K         perfect (default) or sloppy\n"
           "  --tablet          the tablet layout\n"
           "  --json            print the report as one JSON object\n"
           "  --content FILE    game content (default content/static_data.json)\n"
           "  --rounds N        a career: N solo rounds in a row as one player against a\n"
           "                    backend, one JSON line per round and a final profile line\n"
           "  --server URL      the backend (default: one started in this process on a\n"
           "                    loopback port, with its database in a temporary folder)\n"
           "  --player ID       the career's device identity, to go on with a player\n"
           "                    (default: a new player)\n"
           "  --social          the career's rounds are social turns through the social menu,\n"
           "                    the opponents playing on an accelerated clock; the final line\n"
           "                    counts games, matches won and lost, and forfeits\n"
           "  --buy-every N     the career buys a spin with the sandbox store (a test\n"
           "                    purchase, no money) before every Nth round, the first included\n";
}

// Returns a value only when every argument was accepted. On a mistake the half-filled cl is
// dropped, which is why the branches may write into it before they check the range. When an option
// is repeated the last value wins, except for links, which add up. error is not cleared on
// success, so the caller should test the returned optional and not the text.
std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args,
                                              std::string& error) {
    CommandLine cl;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Fetches the argument after the current option and moves i past it, so the loop does not
        // read the value as an option. arg stays bound to the option's own name, since it refers
        // to the element and not to i. The next argument is taken as it stands, even with a
        // leading dash: "--after -1" reaches the range check and gets its message.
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
            // Each layout option clears the other, so the last one given decides and the two are
            // never both true. With neither, both stay false.
            cl.tablet = true;
            cl.phone = false;
        } else if (arg == "--phone") {
            cl.tablet = false;
            cl.phone = true;
        } else if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--cards") {
            if (!value(v)) return std::nullopt;
            // The parse has to come first: the range tests read the number it has just stored.
            if (!ParseNumber(v, cl.cards) || cl.cards < 1 || cl.cards > 8) {
                error = "--cards must be a number from 1 to 8, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            // Parsed into a plain integer because cl.seed is an optional that must stay empty
            // unless the option was given; a seed of 0 is thus different from no seed. 4294967296
            // overflows uint32_t and is refused by ParseNumber.
            uint32_t seed = 0;
            if (!ParseNumber(v, seed)) {
                error = "--seed must be a whole number from 0 to 4294967295, not " + v;
                return std::nullopt;
            }
            cl.seed = seed;
        } else if (arg == "--log") {
            if (!value(v)) return std::nullopt;
            cl.logLevel = ParseLogLevel(v);
            if (!cl.logLevel) {
                error = "--log must be verbose, debug, info, warning or error, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--skill") {
            // Written straight over the default "perfect", then compared; the match is exact, so
            // "Perfect" is refused.
            if (!value(cl.skill)) return std::nullopt;
            if (cl.skill != "perfect" && cl.skill != "sloppy") {
                error = "--skill must be perfect or sloppy, not " + cl.skill;
                return std::nullopt;
            }
        } else if (arg == "--rounds") {
            if (!value(v)) return std::nullopt;
            // 0 is accepted here, so rounds alone can't tell whether the option was given. That is
            // what the career flag records, and the checks after the loop test it instead of the
            // count.
            if (!ParseNumber(v, cl.rounds) || cl.rounds < 0 || cl.rounds > 100000) {
                error = "--rounds must be a number from 0 to 100000, not " + v;
                return std::nullopt;
            }
            cl.career = true;
        } else if (arg == "--social") {
            cl.social = true;
        } else if (arg == "--buy-every") {
            if (!value(v)) return std::nullopt;
            // The minimum is 1 because 0 is the field's initial value and means that no purchases
            // were asked for.
            if (!ParseNumber(v, cl.buyEvery) || cl.buyEvery < 1 || cl.buyEvery > 100000) {
                error = "--buy-every must be a number from 1 to 100000, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--server") {
            if (!value(v)) return std::nullopt;
            cl.server = NormalizeServerUrl(v);
            if (cl.server.empty()) {
                error = "--server must be an http:// or https:// URL, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--player") {
            if (!value(cl.player)) return std::nullopt;
            // An empty identity has to be refused, since an empty cl.player means that the option
            // was not given. The limit of 128 counts bytes, so non-ASCII characters use up more
            // than one.
            if (cl.player.empty() || cl.player.size() > 128) {
                error = "--player must be an identity of 1 to 128 characters";
                return std::nullopt;
            }
        } else if (arg == "--content") {
            if (!value(cl.content)) return std::nullopt;
        } else if (arg == "--link") {
            if (!value(v)) return std::nullopt;
            cl.links.push_back(v);
        } else if (arg == "--config") {
            if (!value(v)) return std::nullopt;
            // Only the first equals sign separates: "a=b=c" sets a to "b=c". "a=" is allowed and
            // sets an empty value, while "=b" has no key and is refused. Giving a key again
            // replaces its earlier value.
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "--config needs KEY=VALUE, not " + v;
                return std::nullopt;
            }
            cl.config[v.substr(0, eq)] = v.substr(eq + 1);
        } else if (arg == "--start-only") {
            cl.startOnly = true;
        } else if (arg == "--debug-round") {
            if (!value(v)) return std::nullopt;
            // debugRound starts at 4, so its value can't show whether the option was given; this
            // flag does.
            cl.offlineRound = true;
            if (!ParseNumber(v, cl.debugRound) || cl.debugRound < 1 || cl.debugRound > 8) {
                error = "--debug-round must be a number of cards from 1 to 8, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--screenshot") {
            if (!value(cl.screenshot)) return std::nullopt;
        } else if (arg == "--after") {
            if (!value(v)) return std::nullopt;
            // Written as a negated comparison to catch NaN: from_chars reads "nan" as a float, and
            // both after < 0 and after > 3600 would be false for it. Infinity is stopped by the
            // upper limit.
            if (!ParseNumber(v, cl.after) || !(cl.after >= 0) || cl.after > 3600) {
                error = "--after must be a number of seconds from 0 to 3600, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--window") {
            if (!value(v)) return std::nullopt;
            if (!ParseSize(v, cl.windowWidth, cl.windowHeight)) {
                error = "--window must be a size WxH from 320x200 to 8192x8192, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--language") {
            if (!value(cl.language)) return std::nullopt;
            // IsSupported decides what is accepted, while the codes in the message and in Usage
            // are typed out. Adding a language means changing those two texts as well.
            if (!Localization::IsSupported(cl.language)) {
                error = "--language must be one of en de es fr it ja ko pt ru tr zh tl, not " +
                        cl.language;
                return std::nullopt;
            }
        } else if (arg == "--demo") {
            cl.demo = true;
        } else if (arg == "--software") {
            cl.software = true;
        } else if (arg.rfind(std::string(BuildSettings::URL_SCHEME) + ":", 0) == 0) {
            // Joins the same list as --link, so links from both forms keep the order in which they
            // were given.
            cl.links.push_back(arg);  // a link of the game's scheme, as the desktop hands it
        } else {
            // Option names are compared whole, so "--cards=4" ends here: a name and its value must
            // be two separate arguments. A stray word without dashes is refused as well.
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // Waits until the loop is done because --rounds may come after --player. "--player ID --rounds
    // 0" passes, as career is set whatever the count.
    if (!cl.player.empty() && !cl.career) {
        error = "--player belongs to a career: add --rounds N";
        return std::nullopt;
    }
    // A social career is refused as well as a missing one: "--rounds 5 --social --buy-every 2"
    // fails here although each option is valid by itself.
    if (cl.buyEvery > 0 && (!cl.career || cl.social)) {
        error = "--buy-every belongs to a solo career: add --rounds N";
        return std::nullopt;
    }
    if (cl.social && !cl.career) {
        error = "--social belongs to a career: add --rounds N";
        return std::nullopt;
    }
    return cl;
}

}  // namespace Kestrix
