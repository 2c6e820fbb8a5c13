// bench_server_load: concurrent keep-alive clients on 127.0.0.1 against the real service
// (the server library on an ephemeral port, a temporary SQLite file by default).
//
// Phases, each for a bounded time and count, in one run:
//   ceiling     GET /readyz: the HTTP front alone, the most any service could reach;
//   object.get  a player's profile with references expanded (two game references inside);
//   object.get  a game with no references (the stored text goes out as it is);
//   object.set  updates of the connection's own game, versions rising;
//   user.register  registrations of identities never seen before (a new account each).
// Reports requests per second and p50 / p99 latency, and each phase's share of the ceiling.
// With --db postgresql://… the same phases run on that database (its objects stay there;
// every run registers identities of its own).
//
//   bench_server_load [--connections 32] [--seconds 3] [--durability normal|full]
//                     [--db sqlite:PATH | postgresql://…] [--db-connections N]
//                     [--only PHASE-PREFIX] [--threads N] [--workers N]   (the server's)
// Options of Google Benchmark (--benchmark_*) are accepted and ignored.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "server/Backend.h"
#include "server/Json.h"

using namespace Kestrix::Server;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

namespace {

// Each request leaves one float sample, so this caps a connection's samples at 8 MB, however long
// the phase and however quick the server.
constexpr size_t MAX_REQUESTS_PER_CONNECTION = 2'000'000;

// Keeps the characters a URL query may carry bare and writes every other byte as % and two hex
// digits. Letters and digits pass unchanged, which lets main splice a number between two pieces
// that are already encoded.
std::string PercentEncode(const std::string& text) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type matters: a byte of 0x80 or more in a signed char would be negative, which
    // std::isalnum does not accept and which would index before DIGITS.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded.push_back(static_cast<char>(c));
        } else {
            // High half first, then low: '{' is 0x7B, so 7 and 11 pick '7' and 'B' and give %7B.
            encoded += {'%', DIGITS[c >> 4], DIGITS[c & 15]};
        }
    }
    return encoded;
}

class LoadConnection {
  public:
    explicit LoadConnection(uint16_t port) : _stream(_io) {
        _stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        // With Nagle's algorithm off, a small request leaves at once instead of waiting for
        // earlier data to be acknowledged, a wait that would show up in the latencies.
        _stream.socket().set_option(asio::ip::tcp::no_delay(true));
    }

    std::string Get(const std::string& target, const std::string& token = "") {
        return Send(http::verb::get, target, token, "");
    }

    // The checked path, used to set up players: it parses the reply and ends the program on a
    // non-zero error, so callers read the data without a test of their own. The timed phases use
    // Get and Send, which spares them building and parsing JSON.
    Json Call(http::verb verb, const std::string& service, const Json& params,
              const std::string& token = "") {
        std::string text = params.dump();
        std::string target = "/1.2/" + service + "?data=" + PercentEncode(text);
        // A PUT carries the parameters twice, encoded in the query and plain in the body; the
        // other verbs send them in the query alone. The object.set phase builds its requests in
        // the same shape.
        Json envelope = Json::parse(Send(verb, target, token, verb == http::verb::put ? text : ""));
        if (envelope["error"] != 0) {
            std::fprintf(stderr, "%s failed: %s\n", service.c_str(), envelope.dump().c_str());
            std::exit(1);
        }
        return envelope;
    }

    std::string Send(http::verb verb, const std::string& target, const std::string& token,
                     const std::string& body) {
        // 11 stands for HTTP/1.1, where a connection stays open between requests unless one side
        // asks to close it.
        http::request<http::string_body> request{verb, target, 11};
        request.set(http::field::host, "127.0.0.1");
        request.set("X_ZUL_APP_ID", DEFAULT_APP_ID);
        if (!token.empty()) request.set("X_ZUL_TOKEN", token);
        request.body() = body;
        // Has to come after the body is set, because it derives Content-Length from it.
        request.prepare_payload();
        http::write(_stream, request);
        http::response<http::string_body> response;
        // A read may take in bytes beyond the end of this reply; they stay in _buffer for the next
        // call, so the buffer has to live as long as the stream.
        http::read(_stream, _buffer, response);
        return std::move(response.body());
    }

  private:
    asio::io_context _io;
    // Built on _io and so declared after it: members are constructed in this order and destroyed
    // in reverse.
    beast::tcp_stream _stream;
    beast::flat_buffer _buffer;
};

// What a connection needs to act as one account. During a phase thread c touches only players[c],
// so the counters need no lock.
struct Player {
    std::string token;
    std::string profile;
    std::string game;
    // Raised before each send, so the first update of the object.set phase goes out as version 2.
    int gameVersion = 1;
    std::string profileTarget, gameTarget;  // prepared requests
    std::string setPrefix, setSuffix, encodedPrefix, encodedSuffix;
    std::string registerPrefix, registerSuffix;  // around the number of a new identity
    int registrations = 0;
};

// turn becomes the second score, the one value that differs between calls: 0 when a game is
// created, 7 in the updates.
Json GameData(int turn) {
    Json round{{"uniqueId", "1798000000_0_0"},
               {"locale", "paris"},
               {"numCards", 2},
               {"randomSeed", 1798000000},
               {"scores", {4210, turn}},
               {"hasSeenOutcome", {true, false}},
               {"actionTimes", {1798000100, 1798000200}}};
    Json bot{{"name", "Lucky Lou"},         {"picUrl", "avatars/opponent_01.png"},
             {"lastLoginTime", 1798000200}, {"lastNudge", 0},
             {"numNormalPowerups", 12},     {"numElitePowerups", 0},
             {"isSocialBotUser", true}};
    return Json{{"player2", bot},     {"currentMatch", {{"rounds", {round, round, round}}}},
                {"winCount", {1, 0}}, {"isCompleted", false},
                {"activePlayer", 1},  {"creationTime", 1798000000},
                {"botUpdate", 3600},  {"oldMatches", Json::array()}};
}

// Lists the games by id rather than by content, which is what gives the profile phase something to
// expand.
Json ProfileData(const std::vector<std::string>& games) {
    Json references = Json::array();
    for (const auto& id : games) {
        references.push_back(Json{{"id", id}, {"className", "Game"}, {"type", "Reference"}});
    }
    Json inventory = Json::object();
    for (const char* item : {"key", "spin", "time_extender", "normal_powerup", "elite_powerup",
                             "daub2", "spotlight", "paris_croissant", "rome_gelato"}) {
        inventory[item] = 3;
    }
    return Json{{"xp", 5120},
                {"coins", 2450},
                {"chips", 61},
                {"level", 14},
                {"lastRegenTime", 1798000000},
                {"chipBonusVersion", 55},
                {"gamestats", {{"daub", 3120}, {"bingos", 212}, {"blackouts", 9}}},
                {"collections", {{"san_francisco", true}}},
                {"inventory", inventory},
                {"seenFlags", {"installed", "finishedFTUI", "device_id_consent"}},
                {"timers", {{"upgrade_app_prompt", 1798000000}}},
                {"games", references},
                {"botGames", Json::array()},
                {"gifts", Json::array()}};
}

// The order is forced: storing games needs the token from the registration, and the profile needs
// the ids the server gave the games. The connection closes on return; later ones act for the
// player through its token.
Player MakePlayer(uint16_t port, const std::string& anon) {
    LoadConnection connection(port);
    Json registered = connection.Call(http::verb::post, "user.register",
                                      Json{{"user", {{"anon", anon}, {"game", "Bench Player"}}}});
    Player player;
    player.token = registered["token"];
    player.profile = registered["data"]["user_data"]["id"];
    std::vector<std::string> games;
    for (int g = 0; g < 2; ++g) {
        Json created =
            connection.Call(http::verb::put, "object.set",
                            Json{{"className", "Game"}, {"data", GameData(0)}}, player.token);
        games.push_back(created["data"]["id"]);
    }
    // The game phases read and update this one; the second game is reached only through the
    // profile's references.
    player.game = games.front();
    connection.Call(http::verb::put, "object.set",
                    Json{{"className", "_ZUUserData"},
                         {"id", player.profile},
                         {"version", 2},
                         {"data", ProfileData(games)}},
                    player.token);
    return player;
}

struct Result {
    std::string name;
    size_t requests = 0;
    double seconds = 0;
    double p50 = 0, p99 = 0;  // milliseconds
    double PerSecond() const { return requests / seconds; }
};

using Step = std::function<void(LoadConnection&, Player&)>;

// Runs step on one thread and one connection per player until the time or the count is used up,
// then merges the samples. A client waits for its reply before it sends again, so the rate is tied
// to the latency: 32 connections at 2 ms a request reach at most 16,000 requests a second.
Result RunPhase(const std::string& name, uint16_t port, std::vector<Player>& players,
                double seconds, const Step& step, const std::string& only) {
    // The filter is a prefix, so "object.get" keeps both object.get phases. The ceiling runs
    // whatever the filter, since the other rates are printed as a share of it.
    if (!only.empty() && name.rfind(only, 0) != 0 && name.rfind("ceiling", 0) != 0) {
        // No requests is what makes main leave the phase out of the table; the 1 keeps PerSecond
        // from dividing by zero.
        return Result{name, 0, 1};
    }
    // Sized before the threads start, so no slot moves and each thread appends to its own without
    // a lock.
    std::vector<std::vector<float>> latencies(players.size());
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Filled in after the threads have started but before go is set. They read it only once they
    // have seen go, and that atomic store and load put the write before the reads.
    auto deadline = std::make_shared<Clock::time_point>();
    for (size_t c = 0; c < players.size(); ++c) {
        threads.emplace_back([&, c] {
            LoadConnection connection(port);
            auto& samples = latencies[c];
            // Room for 262,144 samples, so that up to there no reallocation falls between timed
            // requests.
            samples.reserve(1 << 18);
            while (!go.load()) std::this_thread::yield();
            // The deadline is looked at only between requests, so the last one may end after it.
            while (Clock::now() < *deadline && samples.size() < MAX_REQUESTS_PER_CONNECTION) {
                auto start = Clock::now();
                step(connection, players[c]);
                samples.push_back(
                    std::chrono::duration<float, std::milli>(Clock::now() - start).count());
            }
        });
    }
    // Connections are open before the clock starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto begin = Clock::now();
    *deadline =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    go.store(true);
    for (auto& thread : threads) thread.join();
    Result result{name};
    // The time until the last thread is done, not the seconds asked for, because requests that ran
    // past the deadline are counted too.
    result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::vector<float> all;
    for (auto& samples : latencies) all.insert(all.end(), samples.begin(), samples.end());
    result.requests = all.size();
    std::sort(all.begin(), all.end());
    if (!all.empty()) {
        // With 1,000 samples p50 is all[500] and p99 is all[990]; with a single sample both are
        // all[0].
        result.p50 = all[all.size() / 2];
        result.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    int connections = 32;
    double seconds = 3;
    Durability durability = Durability::Normal;
    std::string db;
    std::string only;
    PoolOptions pool;
    unsigned threads = 0, workers = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the option's value and moves i past it, so the loop does not read it as an option;
        // a last option without a value gives an empty string.
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (arg == "--connections")
            connections = std::stoi(next());
        else if (arg == "--seconds")
            seconds = std::stod(next());
        else if (arg == "--durability")
            durability = next() == "full" ? Durability::Full : Durability::Normal;
        else if (arg == "--db")
            db = next();
        else if (arg == "--db-connections")
            pool.size = std::stoul(next());
        else if (arg == "--only")
            only = next();
        else if (arg == "--threads")
            threads = static_cast<unsigned>(std::stoul(next()));
        else if (arg == "--workers")
            workers = static_cast<unsigned>(std::stoul(next()));
        else if (arg.rfind("--benchmark_", 0) == 0)
            continue;
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    seconds = std::clamp(seconds, 0.2, 60.0);
    connections = std::clamp(connections, 1, 256);

    // A writable array rather than a pointer to a literal, since mkdtemp replaces the X's in
    // place.
    char pattern[] = "/tmp/kestrix-bench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    BackendOptions options;
    options.listen = "127.0.0.1:0";
    options.database = db.empty() ? "sqlite:" + dir + "/bench.db" : db;
    options.contentPath = KESTRIX_CONTENT_FILE;
    options.durability = durability;
    options.pool = pool;
    options.threads = threads;
    options.workers = workers;
    Backend backend(options);
    backend.Start();
    // Port 0 in the listen address lets the system pick a free port, so the number is asked for
    // only after Start.
    uint16_t port = backend.Port();

    // Identities of this run only: a PostgreSQL database keeps those of earlier runs.
    std::string run =
        std::to_string(getpid()) + "-" + std::to_string(Clock::now().time_since_epoch().count());
    std::vector<Player> players;
    for (int c = 0; c < connections; ++c) {
        players.push_back(MakePlayer(port, "bench-" + run + "-" + std::to_string(c)));
    }

    std::vector<Result> results;
    // Has to stay the first result: the table takes the ceiling from results.front().
    results.push_back(RunPhase(
        "ceiling (GET /readyz)", port, players, seconds,
        [](LoadConnection& c, Player&) { c.Get("/readyz"); }, only));
    // Requests are prepared before the clock runs: the clients should cost as little as can be.
    auto getTarget = [](const std::string& id, const char* className) {
        return "/1.2/object.get?data=" +
               PercentEncode(Json{{"id", id}, {"className", className}, {"references", 1}}.dump());
    };
    for (auto& p : players) {
        p.profileTarget = getTarget(p.profile, "_ZUUserData");
        p.gameTarget = getTarget(p.game, "Game");
        std::string data = GameData(7).dump();
        // The JSON is cut at the version. With game id g and version 2 the pieces join to
        // {"className":"Game","id":"g","version":2,"data":{...}}.
        p.setPrefix = R"({"className":"Game","id":")" + p.game + R"(","version":)";
        p.setSuffix = R"(,"data":)" + data + "}";
        // Digits encode to themselves, so prefix, number and suffix joined equal the encoding of
        // the whole text.
        p.encodedPrefix = "/1.2/object.set?data=" + PercentEncode(p.setPrefix);
        p.encodedSuffix = PercentEncode(p.setSuffix);
    }
    results.push_back(RunPhase(
        "object.get profile+refs", port, players, seconds,
        [](LoadConnection& c, Player& p) { c.Get(p.profileTarget, p.token); }, only));
    results.push_back(RunPhase(
        "object.get game", port, players, seconds,
        [](LoadConnection& c, Player& p) { c.Get(p.gameTarget, p.token); }, only));
    results.push_back(RunPhase(
        "object.set game", port, players, seconds,
        [](LoadConnection& c, Player& p) {
            std::string version = std::to_string(++p.gameVersion);
            std::string reply = c.Send(http::verb::put, p.encodedPrefix + version + p.encodedSuffix,
                                       p.token, p.setPrefix + version + p.setSuffix);
            // Compares the start of the text instead of parsing it, to keep the client cheap. This
            // relies on the server writing error first and without spaces.
            if (reply.rfind(R"({"error":0,)", 0) != 0) {
                std::fprintf(stderr, "object.set failed: %s\n", reply.c_str());
                std::exit(1);
            }
        },
        only));
    for (size_t c = 0; c < players.size(); ++c) {
        // anon comes last in the JSON so that the number falls right before the closing quote: the
        // fifth registration of connection 3 in run R is new-R-3-5. The start "new-" keeps these
        // apart from the "bench-" identities of MakePlayer.
        players[c].registerPrefix = "/1.2/user.register?data=" +
                                    PercentEncode(R"({"user":{"game":"Bench Player","anon":"new-)" +
                                                  run + "-" + std::to_string(c) + "-");
        players[c].registerSuffix = PercentEncode(R"("}})");
    }
    // Runs last, so the accounts it adds cannot weigh on the other phases.
    results.push_back(RunPhase(
        "user.register", port, players, seconds,
        [](LoadConnection& c, Player& p) {
            std::string n = std::to_string(++p.registrations);
            std::string reply =
                c.Send(http::verb::post, p.registerPrefix + n + p.registerSuffix, "", "");
            if (reply.rfind(R"({"error":0,)", 0) != 0) {
                std::fprintf(stderr, "user.register failed: %s\n", reply.c_str());
                std::exit(1);
            }
        },
        only));
    // Stopped before the folder is removed, because the default database lives in it.
    backend.Stop();
    std::filesystem::remove_all(dir);

    std::printf(
        "bench_server_load: %d connections, %.1f s per phase, %s (%zu connections), "
        "durability %s, %u cores\n",
        connections, seconds, db.rfind("postgres", 0) == 0 ? "PostgreSQL" : "SQLite", pool.size,
        durability == Durability::Full ? "full" : "normal", std::thread::hardware_concurrency());
    std::printf("%-26s %10s %12s %9s %9s %10s\n", "phase", "requests", "requests/s", "p50 ms",
                "p99 ms", "of ceiling");
    double ceiling = results.front().PerSecond();
    for (const auto& r : results) {
        if (r.requests == 0) continue;
        std::printf("%-26s %10zu %12.0f %9.3f %9.3f %9.1f%%\n", r.name.c_str(), r.requests,
                    r.PerSecond(), r.p50, r.p99, 100.0 * r.PerSecond() / ceiling);
    }
    return 0;
}
