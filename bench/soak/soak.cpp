// kestrix-soak: many players at once against one kestrix-server or a cluster
// (scripts/cluster.sh), each a real game: a child `kestrix --headless --autoplay` career with
// its own data folder and device identity, which registers (then signs in again each
// session), plays autoplay rounds, saves its profile, spins the slot machine and buys spins
// with the sandbox store. A player whose session ends early has met an error beyond the
// game's own retries. Sessions of --rounds rounds follow one another until --seconds have
// passed; then the sessions under way finish.
//
// Measured: requests per second and p50/p99 by service from the servers' access logs (the
// time each instance took to answer), the servers' resident memory over time, and at the end
// the lost saves: every player's profile is read back from the server by the game's own
// sign-in and compared with the one the player last saw stored (a round's line is printed
// only once the server has acknowledged its saves).
//
//   kestrix-soak --url URL (--cluster DIR | --server-log FILE --server-pid PID)
//                [--clients N] [--seconds S] [--rounds R] [--buy-every K]
//                [--kill-at S [--restart-after S] [--kill-instance N]] [--game PATH]
//                [--cluster-script PATH] [--work DIR] [--json FILE]
//
// Exit status 0 when every player played and no player saw an error or lost a save.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Options {
    std::string url;
    std::string clusterDir;
    std::string serverLog;
    // 0 means not given, which Parse refuses when a server log is named.
    pid_t serverPid = 0;
    int clients = 20;
    int seconds = 60;
    int rounds = 5;
    int buyEvery = 3;
    int killAt = -1;  // seconds into the run; -1: no kill
    int restartAfter = 5;
    int killInstance = 1;
    std::string game = KESTRIX_GAME_EXECUTABLE;
    std::string clusterScript = KESTRIX_SOURCE_DIR "/scripts/cluster.sh";
    std::string work;
    std::string jsonReport;
    // No command line option sets this one; Run adds it to the moment the measured time ends.
    int finishSeconds = 300;  // the longest the sessions under way may take to finish
};

constexpr const char* USAGE =
    "usage: kestrix-soak --url URL (--cluster DIR | --server-log FILE --server-pid PID)\n"
    "                    [--clients N] [--seconds S] [--rounds R] [--buy-every K]\n"
    "                    [--kill-at S [--restart-after S] [--kill-instance N]]\n"
    "                    [--game PATH] [--cluster-script PATH] [--work DIR] [--json FILE]\n";

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "kestrix-soak: " << problem << "\n" << USAGE;
    std::exit(2);
}

// Accepts text only if the whole of it is a number within low and high. For "12x" stoi reads two
// characters of three, so the value is refused; text that is no number or overflows int throws and
// ends up at the same message. Usage does not return, which is why no return follows it.
int Number(const std::string& name, const std::string& text, int low, int high) {
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        if (used == text.size() && value >= low && value <= high) return value;
    } catch (const std::exception&) {
    }
    Usage("--" + name + " must be a number from " + std::to_string(low) + " to " +
          std::to_string(high));
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value, so a name in the last place is refused here, before its name
        // is even looked at.
        if (arg.rfind("--", 0) != 0 || i + 1 >= argc) Usage("unexpected " + arg);
        std::string name = arg.substr(2), v = argv[++i];
        if (name == "url")
            o.url = v;
        else if (name == "cluster")
            o.clusterDir = v;
        else if (name == "server-log")
            o.serverLog = v;
        else if (name == "server-pid")
            o.serverPid = Number(name, v, 1, 1 << 30);
        else if (name == "clients")
            o.clients = Number(name, v, 1, 2000);
        else if (name == "seconds")
            o.seconds = Number(name, v, 1, 86400);
        else if (name == "rounds")
            o.rounds = Number(name, v, 1, 1000);
        else if (name == "buy-every")
            o.buyEvery = Number(name, v, 1, 1000);
        else if (name == "kill-at")
            o.killAt = Number(name, v, 0, 86400);
        else if (name == "restart-after")
            o.restartAfter = Number(name, v, 0, 3600);
        else if (name == "kill-instance")
            o.killInstance = Number(name, v, 1, 100);
        else if (name == "game")
            o.game = v;
        else if (name == "cluster-script")
            o.clusterScript = v;
        else if (name == "work")
            o.work = v;
        else if (name == "json")
            o.jsonReport = v;
        else
            Usage("unknown option " + arg);
    }
    if (o.url.empty()) Usage("--url is needed");
    // Equal when both are given or neither is; exactly one of the two has to be.
    if (o.clusterDir.empty() == o.serverLog.empty()) Usage("give --cluster or --server-log");
    if (!o.serverLog.empty() && o.serverPid == 0) Usage("--server-log goes with --server-pid");
    if (o.killAt >= 0 && o.clusterDir.empty()) Usage("--kill-at needs --cluster");
    return o;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The servers watched: their access logs and their processes.
struct Instance {
    std::string name;
    std::string log;
    std::string pidFile;  // cluster: read again each time (a restart changes the pid)
    pid_t pid = 0;
    uintmax_t logStart = 0, logEnd = 0;  // the measured part of the log

    // Gives 0 when the pid file is missing, empty or holds no number, as may happen while an
    // instance is down; RssMiB turns that into a reading of 0.
    pid_t Pid() const {
        if (pidFile.empty()) return pid;
        std::string text = ReadFile(pidFile);
        return text.empty() ? 0 : static_cast<pid_t>(std::atoi(text.c_str()));
    }
};

// Gives the one server named on the command line, or the instances of a cluster folder. There the
// file "instances" holds their count, and instance n, counted from 1, has its log and pid file
// beside it as instance-n.log and instance-n.pid.
std::vector<Instance> Instances(const Options& o) {
    std::vector<Instance> instances;
    if (!o.serverLog.empty()) {
        instances.push_back({"server", o.serverLog, "", o.serverPid});
        return instances;
    }
    int count = std::atoi(ReadFile(o.clusterDir + "/instances").c_str());
    // A missing or unreadable count file reads as empty text, which atoi turns into 0.
    if (count <= 0) Usage(o.clusterDir + " holds no cluster");
    for (int n = 1; n <= count; ++n) {
        std::string base = o.clusterDir + "/instance-" + std::to_string(n);
        instances.push_back({"instance-" + std::to_string(n), base + ".log", base + ".pid"});
    }
    return instances;
}

uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    // A log that does not exist yet counts as empty, so it is measured from its first byte.
    return ec ? 0 : size;
}

// Resident memory of a process in MiB; 0 when it does not run.
double RssMiB(pid_t pid) {
    if (pid <= 0) return 0;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives this figure in kB, and atof skips the blanks after the six characters
        // of the label: "VmRSS:   20480 kB" becomes 20 MiB.
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

// One player: a device identity and its sessions, one child process at a time.
struct Player {
    std::string id;
    std::string dataDir;
    // -1 while no session runs; out is an open descriptor only while this is not negative.
    pid_t child = -1;
    int out = -1;                     // the child's standard output
    std::string pending;              // output not yet a whole line
    Json lastLine;                    // the session's last line
    // Kept from one session to the next and left alone during the read-back, where it is the value
    // the server's answer is held against.
    std::optional<Json> lastProfile;  // as the last stored round left it
    int sessions = 0, rounds = 0, purchases = 0, spins = 0;
    std::vector<std::string> errors;
};

// Starts args[0] with its standard output on a pipe, whose read end goes to out and belongs to the
// caller. Data, config, state and temporary files are pointed into dataDir, so players do not
// share them; errors are appended to errPath, which thus gathers all sessions of a player.
pid_t Spawn(const std::vector<std::string>& args, const std::string& dataDir, int& out,
            const std::string& errPath) {
    int pipeFds[2];
    // Close-on-exec keeps the pipes of the other players out of each new child. The copy dup2
    // makes on standard output does not carry the flag and so survives execv.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) dup2(err, STDERR_FILENO);
        setenv("XDG_DATA_HOME", (dataDir + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dataDir + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (dataDir + "/state").c_str(), 1);
        setenv("TMPDIR", dataDir.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent, which must not run or be written twice.
        _exit(127);
    }
    // The parent only reads; its copy of the write end would keep the pipe from ever reporting its
    // end and cost a descriptor per session.
    close(pipeFds[1]);
    out = pipeFds[0];
    return pid;
}

// Drives all players from one thread. Run starts sessions and polls them through Reap, which reads
// their output and collects the ended ones; ReadBack then uses the same machinery for one more
// sign-in per player, and Report sums up. Only the cluster command runs on another thread, and of
// the members it changes it touches just _events.
class Soak {
  public:
    // _instances is built from _o, which works because _o is declared first. A wrong cluster
    // folder therefore ends the program before any working folder is made.
    explicit Soak(Options options) : _o(std::move(options)), _instances(Instances(_o)) {
        if (_o.work.empty()) {
            std::string pattern = (fs::temp_directory_path() / "kestrix-soak-XXXXXX").string();
            // mkdtemp writes the final name into the string itself, so pattern is the real path
            // afterwards.
            if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
            _o.work = pattern;
            _ownWork = true;
        }
        // Milliseconds since the epoch set this run's identities apart from those of earlier runs
        // on the same server.
        std::string run = std::to_string(std::chrono::system_clock::now().time_since_epoch() /
                                         std::chrono::milliseconds(1));
        for (int n = 0; n < _o.clients; ++n) {
            Player player;
            player.id = "soak" + run + "p" + std::to_string(n);
            player.dataDir = _o.work + "/player-" + std::to_string(n);
            fs::create_directories(player.dataDir);
            _players.push_back(std::move(player));
        }
    }
    ~Soak() {
        std::error_code ec;
        // Only a folder made here is removed; one given with --work stays, with each player's data
        // and stderr.log.
        if (_ownWork) fs::remove_all(_o.work, ec);
    }

    int Run();

  private:
    std::vector<std::string> SessionArgs(const Player& player, int rounds) const {
        return {_o.game,
                "--headless",
                "--autoplay",
                "--rounds",
                std::to_string(rounds),
                "--server",
                _o.url,
                "--player",
                player.id,
                "--buy-every",
                std::to_string(_o.buyEvery)};
    }
    void StartSession(Player& player, int rounds);
    void ReadOutput(Player& player);
    void TakeLine(Player& player, const std::string& text);
    void Reap();
    void SampleMemory();
    void Cluster(const std::string& verb, int instance);
    void ReadBack();
    Json Report() const;

    Options _o;
    bool _ownWork = false;
    std::vector<Instance> _instances;
    std::vector<Player> _players;
    Clock::time_point _start;
    double _measured = 0;
    bool _readingBack = false;
    // A player whose read-back never ended has no entry at all, which Report counts apart from a
    // lost save.
    std::map<std::string, std::string> _readBack;  // player id -> problem ("" when it matched)
    Json _memory = Json::array();
    std::mutex _eventsMutex;
    Json _events = Json::array();  // under _eventsMutex
    // Declared last and so destroyed first: the destructor of a future from std::async waits for
    // its task, which still uses _events and the mutex.
    std::future<void> _clusterCommand;
};

// Needs a player without a running child, since child and out are overwritten. What the last
// session left unread or unfinished is dropped, so it cannot be taken for output of the new one.
void Soak::StartSession(Player& player, int rounds) {
    player.pending.clear();
    player.lastLine = Json();
    player.child = Spawn(SessionArgs(player, rounds), player.dataDir, player.out,
                         player.dataDir + "/stderr.log");
    // One thread polls all players, so a read must not wait for a quiet child. The flag is set on
    // the read end alone; the child's writes still block as usual.
    fcntl(player.out, F_SETFL, O_NONBLOCK);
}

void Soak::TakeLine(Player& player, const std::string& text) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which is no
    // object; such lines are passed over.
    Json line = Json::parse(text, nullptr, false);
    if (!line.is_object()) return;
    player.lastLine = line;
    // The read-back needs only lastLine. Going on could replace lastProfile with the very answer
    // it is to be compared with.
    if (_readingBack) return;
    if (line.contains("round") && line.contains("profile")) {
        ++player.rounds;
        player.lastProfile = line["profile"];
        if (line.contains("sandbox_purchase")) ++player.purchases;
        player.spins += line["economy"].value("spins", 0);
    }
}

// Takes what the pipe holds now and hands on the whole lines; a line cut in the middle waits in
// pending for the next call.
void Soak::ReadOutput(Player& player) {
    char buffer[65536];
    for (;;) {
        ssize_t got = read(player.out, buffer, sizeof buffer);
        // Both cases end the loop: 0 when the write end is closed, -1 when there is nothing to
        // read at the moment.
        if (got <= 0) break;
        player.pending.append(buffer, static_cast<size_t>(got));
    }
    size_t newline;
    while ((newline = player.pending.find('\n')) != std::string::npos) {
        TakeLine(player, player.pending.substr(0, newline));
        player.pending.erase(0, newline + 1);
    }
}

// Visits each running child without blocking. Emptying the pipes here on every pass also keeps the
// children going, as a child blocks once its pipe is full.
void Soak::Reap() {
    for (Player& player : _players) {
        if (player.child < 0) continue;
        ReadOutput(player);
        int status = 0;
        if (waitpid(player.child, &status, WNOHANG) != player.child) continue;
        // Read again, because the child may have written its last lines between the first read and
        // its exit.
        ReadOutput(player);
        close(player.out);
        player.child = -1;
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (_readingBack) {
            if (!ok || !player.lastLine.contains("profile")) {
                _readBack[player.id] = "the sign-in to read it back failed";
            } else if (!player.lastProfile) {
                // No stored round was ever seen, so there is nothing to compare; the sign-in
                // itself still had to succeed.
                _readBack[player.id] = "";
            } else if (player.lastLine["profile"] != *player.lastProfile) {
                _readBack[player.id] = "stored " + player.lastLine["profile"].dump() +
                                       ", last seen " + player.lastProfile->dump();
            } else {
                _readBack[player.id] = "";
            }
            continue;
        }
        ++player.sessions;
        if (!ok) {
            std::string why = player.lastLine.value("stopped", "");
            if (why.empty()) {
                // A child ended by a signal is shown as 128 plus its number, as shells do: SIGKILL
                // is 9 and gives 137.
                why = "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status)
                                                                        : 128 + WTERMSIG(status));
            }
            player.errors.push_back(why);
            std::cerr << "kestrix-soak: " << player.id << ": " << why << "\n";
        }
    }
}

// The pid is asked for anew in each sample, so the readings follow an instance through a restart;
// while it is down its value is 0.
void Soak::SampleMemory() {
    Json sample{{"t", std::round(SecondsSince(_start))}};
    for (const Instance& instance : _instances) {
        sample[instance.name] = std::round(RssMiB(instance.Pid()) * 10) / 10;
    }
    _memory.push_back(sample);
}

// Runs `cluster.sh VERB N` on a thread of its own (a start waits for the instance to
// answer), so the players are served meanwhile; its outcome is recorded as an event.
void Soak::Cluster(const std::string& verb, int instance) {
    std::string command = "bash '" + _o.clusterScript + "' " + verb + " " +
                          std::to_string(instance) + " --dir '" + _o.clusterDir + "'";
    std::string event = verb + " instance-" + std::to_string(instance);
    double at = std::round(SecondsSince(_start));
    // One command at a time, in the order asked for: a start cannot overtake the kill before it.
    // The moment recorded as t was taken before this wait, done_t after the command ended.
    if (_clusterCommand.valid()) _clusterCommand.wait();
    _clusterCommand = std::async(std::launch::async, [this, command, event, at] {
        int status = std::system(command.c_str());
        double done = SecondsSince(_start);
        std::cerr << "kestrix-soak: " << event << (status == 0 ? "" : " FAILED") << "\n";
        std::lock_guard lock(_eventsMutex);
        _events.push_back({{"t", at},
                           {"done_t", std::round(done * 10) / 10},
                           {"event", event},
                           {"ok", status == 0}});
    });
}

// Signs each player in once more with 0 rounds, at most 16 at a time, and lets Reap compare the
// profiles. Expects that no session is running, which Run makes sure of. After 300 seconds it
// gives up, and players not reached by then stay without an entry in _readBack.
void Soak::ReadBack() {
    _readingBack = true;
    constexpr size_t AT_ONCE = 16;
    size_t next = 0, running = 0;
    auto deadline = Clock::now() + std::chrono::seconds(300);
    while ((next < _players.size() || running > 0) && Clock::now() < deadline) {
        while (running < AT_ONCE && next < _players.size()) {
            StartSession(_players[next++], 0);
            ++running;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Reap();
        running = 0;
        // Counted afresh from the players, since Reap does not tell how many sessions it
        // collected.
        for (const Player& player : _players) running += player.child >= 0;
    }
}

// The p-quantile of sorted `values`.
double Quantile(const std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    // Takes the nearest sample and does not interpolate: for 101 values p99 is at 0.99 * 100 = 99,
    // for 4 values p50 is at 1.5, rounded up to 2. The values must already be sorted.
    size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Rounds to a multiple of unit: 12.34 with unit 0.1 becomes 12.3.
double Round(double value, double unit) {
    return std::round(value / unit) * unit;
}

Json Soak::Report() const {
    // "[Access] SERVICE STATUS ERROR MILLISms", from the measured part of every log.
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, long> serverErrors;
    long requests = 0;
    // The samples of all instances go into one list per service, so the percentiles describe the
    // cluster as a whole.
    for (const Instance& instance : _instances) {
        std::ifstream log(instance.log);
        log.seekg(static_cast<std::streamoff>(instance.logStart));
        std::string line;
        uintmax_t at = instance.logStart;
        while (at < instance.logEnd && std::getline(log, line)) {
            // Counts the bytes passed, with the newline getline removes: a line of 40 characters
            // moves at by 41. Lines that begin at logEnd or later belong to the time after the
            // measurement.
            at += line.size() + 1;
            if (line.rfind("[Access] ", 0) != 0) continue;
            char service[64];
            int status = 0, error = 0;
            double millis = 0;
            // The label is 9 characters long with its blank, and %63s leaves room for the final
            // zero in service. The trailing "ms" is not part of the count, so 4 means that all the
            // fields were read.
            if (std::sscanf(line.c_str() + 9, "%63s %d %d %lfms", service, &status, &error,
                            &millis) != 4) {
                continue;
            }
            times[service].push_back(millis);
            // Counts an answer with an error code of its own or a status of 500 and up; a 404 with
            // error 0 is not counted.
            if (error > 0 || status >= 500) ++serverErrors[service];
            ++requests;
        }
    }
    Json services = Json::object();
    for (auto& [service, values] : times) {
        std::sort(values.begin(), values.end());
        services[service] = {{"requests", values.size()},
                             {"per_second", Round(values.size() / _measured, 0.1)},
                             {"p50_ms", Round(Quantile(values, 0.50), 0.001)},
                             {"p99_ms", Round(Quantile(values, 0.99), 0.001)},
                             {"error_answers", serverErrors[service]}};
    }
    long rounds = 0, sessions = 0, purchases = 0, spins = 0, playerErrors = 0, idle = 0;
    Json errors = Json::array();
    for (const Player& player : _players) {
        rounds += player.rounds;
        sessions += player.sessions;
        purchases += player.purchases;
        spins += player.spins;
        playerErrors += static_cast<long>(player.errors.size());
        idle += player.rounds == 0;
        for (const auto& error : player.errors) errors.push_back(player.id + ": " + error);
    }
    long lost = 0;
    Json lostSaves = Json::array();
    for (const auto& [id, problem] : _readBack) {
        if (problem.empty()) continue;
        ++lost;
        lostSaves.push_back(id + ": " + problem);
    }
    // The read-back map has at most one entry per player, so the difference is the number whose
    // profile was never checked.
    long unread = static_cast<long>(_players.size() - _readBack.size());
    return Json{{"clients", _o.clients},
                {"seconds", Round(_measured, 0.1)},
                {"sessions", sessions},
                {"rounds", rounds},
                {"sandbox_purchases", purchases},
                {"slot_spins", spins},
                {"requests", requests},
                {"requests_per_second", Round(requests / _measured, 0.1)},
                {"services", services},
                {"player_errors", playerErrors},
                {"players_without_a_round", idle},
                {"lost_saves", lost},
                {"profiles_not_read_back", unread},
                {"errors", errors},
                {"lost", lostSaves},
                {"events", _events},
                {"rss_mib", _memory}};
}

int Soak::Run() {
    signal(SIGPIPE, SIG_IGN);
    // Taken before the first player starts, so what earlier runs wrote to the same logs stays out
    // of the figures.
    for (Instance& instance : _instances) instance.logStart = FileSize(instance.log);
    _start = Clock::now();
    const auto end = _start + std::chrono::seconds(_o.seconds);
    bool killed = false, restarted = false;
    auto nextSample = _start;
    size_t started = 0;
    // Players join over the first few seconds rather than in one burst.
    const double rampSeconds = std::min(10.0, _o.seconds / 6.0);
    while (Clock::now() < end) {
        for (size_t n = 0; n < _players.size(); ++n) {
            Player& player = _players[n];
            if (player.child >= 0) continue;
            if (n >= started) {
                // The start times are spread evenly over the ramp: with 20 players and 10 seconds
                // player 3 waits 1.5 s. Once a player is below started this test no longer
                // applies, and its next session begins as soon as the last is collected.
                if (SecondsSince(_start) <
                    rampSeconds * static_cast<double>(n) / static_cast<double>(_players.size()))
                    continue;
                started = n + 1;
            }
            StartSession(player, _o.rounds);
        }
        const double t = SecondsSince(_start);
        if (_o.killAt >= 0 && !killed && t >= _o.killAt) {
            Cluster("kill", _o.killInstance);
            killed = true;
        }
        if (killed && !restarted && t >= _o.killAt + _o.restartAfter) {
            Cluster("start", _o.killInstance);
            restarted = true;
        }
        if (Clock::now() >= nextSample) {
            SampleMemory();
            // About 60 samples a run, but no more than one a second: every 10 s for a run of 600
            // s. Adding to the planned time rather than to the current one keeps late passes from
            // shifting the later samples.
            nextSample += std::chrono::seconds(std::max(1, _o.seconds / 60));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Reap();
    }
    _measured = SecondsSince(_start);
    // Taken together with _measured, so that the requests counted and the time they are divided by
    // cover the same span; sessions that finish later do not enter the rates.
    for (Instance& instance : _instances) instance.logEnd = FileSize(instance.log);
    SampleMemory();
    // The time ran out between the kill and the restart. The instance is brought back before the
    // remaining sessions finish and the profiles are read.
    if (killed && !restarted) Cluster("start", _o.killInstance);
    // After this no thread adds to _events, which is why Report reads it without the lock.
    if (_clusterCommand.valid()) _clusterCommand.wait();
    std::cerr << "kestrix-soak: time is up; waiting for the sessions under way\n";
    const auto finish = Clock::now() + std::chrono::seconds(_o.finishSeconds);
    for (;;) {
        Reap();
        bool any = false;
        for (const Player& player : _players) any |= player.child >= 0;
        if (!any) break;
        if (Clock::now() > finish) {
            for (Player& player : _players) {
                if (player.child < 0) continue;
                // The child is not collected here: Reap does that on a later pass, and the loop
                // ends once no player has one.
                kill(player.child, SIGKILL);
                player.errors.push_back("the session did not finish in time");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SampleMemory();
    std::cerr << "kestrix-soak: reading every profile back\n";
    ReadBack();
    Json report = Report();
    // The report alone goes to standard output and the progress messages to standard error, so the
    // output can be piped as JSON.
    std::cout << report.dump(2) << std::endl;
    if (!_o.jsonReport.empty()) std::ofstream(_o.jsonReport) << report.dump(2) << "\n";
    // Error answers in the access logs do not count here, only what the players met. A player
    // without a round fails the run as well, since it has proved nothing.
    const bool good = report["player_errors"] == 0 && report["lost_saves"] == 0 &&
                      report["profiles_not_read_back"] == 0 &&
                      report["players_without_a_round"] == 0;
    return good ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Declared inside the try, so that an exception from Run still destroys soak, and its
        // temporary folder with it, before the message is printed.
        Soak soak(Parse(argc, argv));
        return soak.Run();
    } catch (const std::exception& error) {
        std::cerr << "kestrix-soak: " << error.what() << "\n";
        return 1;
    }
}
