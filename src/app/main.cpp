// kestrix: the game. It starts its own backend in-process (or talks to --server),
// signs the player in and opens the window; --debug-round opens the window straight
// into a solo round without a backend, and --headless --autoplay plays solo rounds by
// itself.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/EmbeddedBackend.h"
#include "app/HeadlessApp.h"
#include "backend/BuildSettings.h"
#ifdef KESTRIX_WINDOW
#include "app/WindowApp.h"
#include "platform/sdl/Pictures.h"
#endif
#include "autoplay/Autoplayer.h"
#include "autoplay/Career.h"
#include "autoplay/SocialCareer.h"
#include "platform/Device.h"
#include "platform/LinkInbox.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/net/CurlHttpClient.h"
#include "server/ops/ServerLog.h"

using namespace Kestrix;

namespace {

std::string ContentFile(const CommandLine& cl) {
    // The same default serves the single round, the career and its embedded backend, so they read
    // the same content unless --content names another file.
    return cl.content.empty() ? (Paths::ContentDirectory() / "static_data.json").string()
                              : cl.content;
}

Autoplayer::Options RoundOptions(const CommandLine& cl) {
    Autoplayer::Options options;
    options.cards = cl.cards;
    // A given seed counts even when it is 0; without one each run draws its own, which
    // RunAutoplay's text line prints so the round can be named again.
    options.seed = cl.seed ? *cl.seed : Random::EntropySeed();
    // Any word other than "sloppy" plays as Perfect.
    options.skill = cl.skill == "sloppy" ? Autoplayer::Skill::Sloppy : Autoplayer::Skill::Perfect;
    options.tablet = cl.tablet;
    options.debugBuild = Device::DEBUG_BUILD;
    options.contentFile = ContentFile(cl);
    options.stringsDir = (Paths::ContentDirectory() / "strings").string();
    return options;
}

// 32 hexadecimal digits from the system's entropy.
std::string NewIdentity() {
    std::random_device entropy;
    static const char* digits = "0123456789ABCDEF";
    std::string id;
    // Each digit carries 4 bits, so an identity has 128. It names a new player as well as a
    // temporary folder, which keeps parallel runs apart.
    for (int i = 0; i < 32; ++i) id += digits[entropy() % 16];
    return id;
}

// A folder of its own under the system's temporary folder, removed when done.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        std::error_code ec;
        // Only the name is made here; the folder itself is left to whoever uses the path. If the
        // system names no temporary folder, the empty result makes this path relative to the
        // working directory.
        path = std::filesystem::temp_directory_path(ec) / ("kestrix-" + NewIdentity());
    }
    ~TemporaryFolder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters in a destructor,
        // and a folder that was never created is no error. A copy of this object would remove the
        // folder early, so RunCareer holds it by unique_ptr.
        std::filesystem::remove_all(path, ec);
    }
};

// A career of --rounds N rounds (social turns with --social): one JSON line per round
// and a final line.
int RunCareer(const CommandLine& cl) {
    // Declared before the backend on purpose: locals are destroyed in reverse order, so the career
    // goes first, then the backend, and the folder is removed last, when nothing here uses it any
    // more. With --server both pointers stay null.
    std::unique_ptr<TemporaryFolder> folder;
    std::unique_ptr<Server::Backend> backend;
    std::string url = cl.server;
    if (url.empty()) {
        folder = std::make_unique<TemporaryFolder>();
        std::string error;
        backend = StartEmbeddedBackend(folder->path, ContentFile(cl), error);
        if (!backend) {
            std::cerr << "kestrix: " << error << "\n";
            return 1;
        }
        url = backend->BaseUrl();
    }
    // Shared by the two lambdas below through a reference. It stays null until makeHttpClient has
    // run, so waitForNetwork checks it at each call; the client belongs to whoever called the
    // factory. It must outlive the career, hence its place above it.
    CurlHttpClient* curl = nullptr;
    Career::Options options;
    options.round = RoundOptions(cl);
    options.rounds = cl.rounds;
    options.purchaseEvery = cl.buyEvery;
    options.baseUrl = url;
    // Without --player each run is a new player, so progress on a --server backend carries over
    // only when the same identity is passed again.
    options.player = cl.player.empty() ? NewIdentity() : cl.player;
    options.makeHttpClient = [&curl] {
        auto client = std::make_unique<CurlHttpClient>();
        curl = client.get();
        return client;
    };
    options.waitForNetwork = [&curl] {
        if (curl) curl->WaitForActivity(5);
    };
    std::string error;
    if (cl.social) {
        SocialCareer career(options);
        if (!career.Login(error)) {
            std::cerr << "kestrix: login failed: " << error << "\n";
            return 1;
        }
        int played = 0;
        for (; played < cl.rounds; ++played) {
            auto line = career.PlayTurn(error);
            // Leaving here skips the increment, so played counts completed turns only. With
            // --rounds 5 and a failure in the third turn, the last line says 2 turns and why it
            // stopped, and the exit code is 1.
            if (!line) break;
            // std::endl flushes, so a reader on a pipe gets each line as soon as its turn is over.
            std::cout << line->dump() << std::endl;
        }
        Career::Line final;
        final["turns"] = played;
        if (played < cl.rounds) final["stopped"] = error;
        final["social"] = career.SummaryJson();
        final["profile"] = career.Base().ProfileJson();
        std::cout << final.dump() << std::endl;
        return played == cl.rounds ? 0 : 1;
    }
    Career career(options);
    if (!career.Login(error)) {
        std::cerr << "kestrix: login failed: " << error << "\n";
        return 1;
    }
    int played = 0;
    // Counts and stops as the social loop does; zero rounds print just the final line and exit
    // with 0.
    for (; played < cl.rounds; ++played) {
        auto line = career.PlayRound(error);
        if (!line) break;
        std::cout << line->dump() << std::endl;
    }
    Career::Line final;
    final["rounds"] = played;
    if (played < cl.rounds) final["stopped"] = error;
    final["profile"] = career.ProfileJson();
    std::cout << final.dump() << std::endl;
    return played == cl.rounds ? 0 : 1;
}

int RunAutoplay(const CommandLine& cl) {
    // A career takes over before the single round's player is built, and its output is JSON lines
    // with or without --json.
    if (cl.career) return RunCareer(cl);
    Autoplayer::Options options = RoundOptions(cl);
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
    // The exit code tells whether the round finished, not how well it was played.
    return result.finished ? 0 : 1;
}

}  // namespace

// The modes are sorted out in order, and each returns: help, autoplay, offline round, link
// forwarding, then the start-up on a backend. Exit code 2 means the command line or the build
// cannot do what was asked, 1 that something failed on the way.
int main(int argc, char** argv) {
#ifdef KESTRIX_WINDOW
    Pictures::UseOneFilterThread();  // it sets the environment: before any thread starts
#endif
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
    // Debug builds log from Info up (Warning up beside a JSON report or a career's
    // lines); release builds write no log output unless --log asks for it.
    const LogLevel quiet = cl->json || cl->career ? LogLevel::Warning : LogLevel::Info;
    Log::SetMinimumLevel(cl->logLevel.value_or(quiet));
    const bool logging = Device::DEBUG_BUILD || cl->logLevel.has_value();
    Log::SetEnabled(logging);
    // The embedded backend's own lines follow the same rule.
    if (!logging) Server::ServerLog::SetSink([](std::string_view) {});
    // Autoplay leaves before the links and settings are looked at; RunCareer sets up a backend of
    // its own if it needs one.
    if (cl->headless && cl->autoplay) return RunAutoplay(*cl);
    // Past this check, --headless implies --start-only, which the headless start-up below relies
    // on.
    if (cl->headless && !cl->startOnly) {
        std::cerr << "kestrix: --headless runs with --autoplay or --start-only\n"
                  << CommandLine::Usage();
        return 2;
    }
#ifdef KESTRIX_WINDOW
    // The null settings make RunWindow open straight into a solo round, so no backend is started
    // for it.
    if (cl->offlineRound) return RunWindow(*cl, nullptr);
#endif
    // A link for a game that is already running (a link opened in the browser) goes to it.
    if (!cl->links.empty() && !cl->startOnly &&
        LinkInbox::Forward(LinkInbox::DefaultPath(), cl->links)) {
        std::cout << "kestrix: the running game took the link" << std::endl;
        return 0;
    }
    const AppSettings settings = AppSettings::From(*cl);
    // Lives until main returns, so the backend keeps running for the whole of the headless or
    // window run below.
    std::unique_ptr<Server::Backend> embedded;
    if (settings.serverUrl.empty()) {
        std::string why;
        embedded = StartEmbeddedBackend(settings.dataDirectory, settings.contentFile.string(), why);
        if (!embedded) {
            std::cerr << "kestrix: " << why << "\n";
            return 1;
        }
        // The address is known only once the backend has started, and it has to be set before
        // either front end begins its start-up.
        BuildSettings::BaseUrl = embedded->BaseUrl();
    } else {
        BuildSettings::BaseUrl = settings.serverUrl;
    }
    if (cl->headless) return RunHeadlessStartup(*cl, settings);
#ifdef KESTRIX_WINDOW
    return RunWindow(*cl, &settings);
#else
    std::cerr << "kestrix: this build has no window; try --headless --autoplay\n"
              << CommandLine::Usage();
    return 2;
#endif
}
