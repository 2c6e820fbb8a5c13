// kestrix-server: the game's backend as a standalone service, and its content tools.
//
//   kestrix-server [--listen HOST:PORT] [--db sqlite:PATH | postgresql://…] [--content FILE]
//                  [--app-id ID] [--durability normal|full] [--tls-cert FILE --tls-key FILE]
//                  [--max-request-bytes N] [--session-days N] [--receipt-key-file FILE]
//                  [--db-connections N] [--db-wait SECONDS] [--threads N] [--workers N]
//                  [--max-connections N] [--header-timeout S] [--body-timeout S]
//                  [--idle-timeout S] [--drain-seconds S] [--quiet]
//   kestrix-server content check FILE
//   kestrix-server content import FILE [--db …] [--app-id ID]
//   kestrix-server migrate --from sqlite:PATH --to postgresql://…
//   kestrix-server backup FILE [--db sqlite:PATH]
//
// SIGTERM or SIGINT: /readyz turns 503 while every request is still served for
// --drain-seconds (default 5; a second signal ends the wait), then the listening socket
// closes, the requests in flight are answered and the process exits with 0.
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "server/Backend.h"
#include "server/content/ContentCheck.h"
#include "server/content/ContentStore.h"
#include "server/ops/Moves.h"
#include "server/ops/ServerLog.h"
#include "server/service/Dispatcher.h"
#include "server/service/SandboxStore.h"
#include "server/storage/SqliteDatabase.h"

using namespace Kestrix::Server;

namespace {

// Goes to standard output for --help and to standard error after a bad argument. The defaults are
// written out by hand, so a changed default, such as DEFAULT_DRAIN_SECONDS, has to be changed here
// as well.
constexpr const char* USAGE =
    "usage: kestrix-server [--listen HOST:PORT] [--db sqlite:PATH | postgresql://...]\n"
    "                      [--content FILE] [--app-id ID] [--durability normal|full]\n"
    "                      [--tls-cert FILE --tls-key FILE] [--max-request-bytes N]\n"
    "                      [--session-days N] [--receipt-key-file FILE]\n"
    "                      [--db-connections N] [--db-wait SECONDS]\n"
    "                      [--threads N] [--workers N]\n"
    "                      [--max-connections N] [--header-timeout SECONDS]\n"
    "                      [--body-timeout SECONDS] [--idle-timeout SECONDS]\n"
    "                      [--drain-seconds SECONDS] [--quiet]\n"
    "A session ends --session-days (default 180) after its last use.\n"
    "The sandbox store signs receipts with the key in --receipt-key-file (at least 32\n"
    "characters); without it, with a random key kept in the database.\n"
    "--db-connections: the database connections requests share, all opened at start\n"
    "(default 32); a request waits at most --db-wait (default 5 s) for one to come free.\n"
    "       kestrix-server content check FILE\n"
    "       kestrix-server content import FILE [--db ...] [--app-id ID]\n"
    "       kestrix-server migrate --from sqlite:PATH --to postgresql://...\n"
    "       kestrix-server backup FILE [--db sqlite:PATH]\n"
    "migrate copies a stopped SQLite store into an empty database and verifies it;\n"
    "backup writes a consistent copy of a SQLite store in use (PostgreSQL: pg_dump).\n"
    "--threads: network threads (default: one per core); --workers: request-handling\n"
    "threads (default 64); --max-connections (default 10000); deadlines\n"
    "for a request's headers, its body and keep-alive idle (default 10, 30, 60 s).\n"
    "On SIGTERM, /readyz answers 503 for --drain-seconds (default 5) while requests are\n"
    "still served; then the server stops and answers what is in flight.\n"
    "A PostgreSQL password is best given through PGPASSWORD or ~/.pgpass, not the URL.\n";

constexpr unsigned long DEFAULT_DRAIN_SECONDS = 5;

// Option names are stored without their dashes. A repeated option keeps its last value, and the
// map hands options out in name order, not in the order they were typed.
struct CommandLine {
    std::vector<std::string> words;             // non-option arguments
    std::map<std::string, std::string> values;  // --name value
    bool quiet = false;
};

// Only splits the arguments; whether a name or value makes sense is decided by the command that
// uses it. Name and value are separate arguments, so "--db=x" is not split at the '='. An argument
// with a single dash, apart from -h, counts as a word.
CommandLine Parse(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--quiet") {
            line.quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << USAGE;
            // Ends the process at once, so --help wins over mistakes later on the line.
            std::exit(0);
        } else if (arg.rfind("--", 0) == 0) {
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with dashes.
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            line.values[arg.substr(2)] = argv[++i];
        } else {
            line.words.push_back(arg);
        }
    }
    return line;
}

// A whole number in [low, high], or std::invalid_argument naming the option.
unsigned long Number(const std::string& name, const std::string& value, unsigned long low,
                     unsigned long high) {
    size_t used = 0;
    unsigned long number = 0;
    try {
        // stoul throws for text without a number and for one too large for the type. Both end as
        // used = 0, so the caller sees the same message as for a number out of range.
        number = std::stoul(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoul stops at the first character that does not fit: "64k" gives 64 with 2 of 3 characters
    // used, and is refused. It also accepts a minus sign and wraps around, turning "-1" into the
    // largest unsigned long, so the sign is tested separately.
    if (used == 0 || used != value.size() || value[0] == '-' || number < low || number > high) {
        throw std::invalid_argument("--" + name + " must be a number from " + std::to_string(low) +
                                    " to " + std::to_string(high));
    }
    return number;
}

// Parses like Number but signed, so the lower bound of 1 already refuses negative values. The
// 64-bit result lets Options multiply it into seconds: 180 days become 180 * 24 * 3600 =
// 15,552,000.
int64_t SessionDays(const std::string& text) {
    size_t used = 0;
    long days = 0;
    try {
        days = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || days < 1 || days > 3650) {
        throw std::invalid_argument("--session-days must be a number of days from 1 to 3650");
    }
    return days;
}

// The receipt key from its file: one line, surrounding white space dropped.
std::string ReadReceiptKey(const std::string& path) {
    constexpr size_t MAX_KEY_FILE_BYTES = 4096;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("--receipt-key-file: cannot read " + path);
    // One byte more than the limit is asked for: getting all 4097 proves the file too long without
    // reading the rest of it.
    std::string key(MAX_KEY_FILE_BYTES + 1, '\0');
    in.read(key.data(), static_cast<std::streamsize>(key.size()));
    // A file shorter than the buffer ends the read early and sets the stream's fail state, which
    // is the normal case here; gcount tells how many bytes really arrived.
    key.resize(static_cast<size_t>(in.gcount()));
    if (key.size() > MAX_KEY_FILE_BYTES) {
        throw std::invalid_argument("--receipt-key-file: the file is too long for a key");
    }
    // Only the ends are trimmed; white space inside stays part of the key. For "  abc\n" first is
    // 2 and last is 4, so 3 characters remain. A blank file has no first character and gives an
    // empty key, which the length check below refuses.
    size_t first = key.find_first_not_of(" \t\r\n");
    size_t last = key.find_last_not_of(" \t\r\n");
    key = first == std::string::npos ? "" : key.substr(first, last - first + 1);
    // Measured after trimming, so padding does not count towards the length. The message spells
    // the number out and must follow MIN_KEY_CHARS.
    if (key.size() < SandboxStore::MIN_KEY_CHARS) {
        throw std::invalid_argument("--receipt-key-file: the key needs at least 32 characters");
    }
    return key;
}

// The id stays text, so leading zeros count among the 18 digits.
bool IsAppId(const std::string& id) {
    return id.size() == 18 && id.find_first_not_of("0123456789") == std::string::npos;
}

// Starts from the defaults of BackendOptions and overwrites what was given. Both the server and
// "content import" come through here, so import accepts the server's options too and refuses a bad
// value in any of them, though it uses just the database, durability and app id. A new option
// needs a branch here, or it is refused as unknown.
BackendOptions Options(const CommandLine& line) {
    BackendOptions options;
    // A relative path: it is looked up from the directory the process was started in.
    options.contentPath = "content/static_data.json";
    for (const auto& [name, value] : line.values) {
        if (name == "listen")
            options.listen = value;
        else if (name == "db")
            options.database = value;
        else if (name == "content")
            options.contentPath = value;
        else if (name == "app-id")
            options.appId = value;
        else if (name == "tls-cert")
            options.tlsCertFile = value;
        else if (name == "tls-key")
            options.tlsKeyFile = value;
        else if (name == "max-request-bytes")
            options.maxRequestBytes = Number(name, value, 1024, 1ul << 30);
        else if (name == "receipt-key-file")
            options.receiptKey = ReadReceiptKey(value);
        else if (name == "db-connections")
            options.pool.size = Number(name, value, 1, 1000);
        else if (name == "db-wait")
            options.pool.wait = std::chrono::seconds(Number(name, value, 1, 600));
        else if (name == "threads")
            options.threads = static_cast<unsigned>(Number(name, value, 1, 1024));
        else if (name == "workers")
            options.workers = static_cast<unsigned>(Number(name, value, 1, 4096));
        else if (name == "max-connections")
            options.maxConnections = Number(name, value, 1, 10'000'000);
        else if (name == "header-timeout")
            options.headerTimeout = std::chrono::seconds(Number(name, value, 1, 3600));
        else if (name == "body-timeout")
            options.bodyTimeout = std::chrono::seconds(Number(name, value, 1, 3600));
        else if (name == "idle-timeout")
            options.idleTimeout = std::chrono::seconds(Number(name, value, 1, 86400));
        else if (name == "drain-seconds")
            continue;  // the command's own (DrainSeconds), not the backend's
        else if (name == "session-days")
            options.sessionLifetimeSeconds = SessionDays(value) * 24 * 3600;
        else if (name == "durability") {
            if (value != "normal" && value != "full") {
                throw std::invalid_argument("--durability is normal or full");
            }
            options.durability = value == "full" ? Durability::Full : Durability::Normal;
        } else {
            throw std::invalid_argument("unknown option --" + name);
        }
    }
    // Checks that hold for the finished set come after the loop, since options arrive in name
    // order. This one also covers the default id when --app-id is absent.
    if (!IsAppId(options.appId)) throw std::invalid_argument("--app-id must be 18 digits");
    // Refuses exactly one of the two. With only one file set the front would not meet its
    // condition for HTTPS, so the half-given pair is stopped here.
    if (options.tlsCertFile.empty() != options.tlsKeyFile.empty()) {
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    }
    return options;
}

// Works on the file alone, without opening a database. Problems give exit code 1, so a script can
// stop on them.
int CheckCommand(const std::string& path) {
    auto problems = CheckContent(ReadContentFile(path));
    for (const auto& problem : problems) std::cout << problem.ToString() << "\n";
    if (!problems.empty()) {
        std::cout << path << ": " << problems.size() << " problem(s)\n";
        return 1;
    }
    std::cout << path << ": ok\n";
    return 0;
}

int ImportCommand(const std::string& path, const BackendOptions& options) {
    Json content = ReadContentFile(path);
    // The same check as "content check" runs before the database is opened, so content with
    // problems leaves the store untouched.
    auto problems = CheckContent(content);
    for (const auto& problem : problems) std::cout << problem.ToString() << "\n";
    if (!problems.empty()) {
        std::cout << path << ": not imported, " << problems.size() << " problem(s)\n";
        return 1;
    }
    // One connection is enough: a single lease does the whole import. The lease is declared after
    // the database and so is given back before the database closes.
    auto database = OpenDatabase(options.database, options.durability, {.size = 1});
    auto lease = database->Acquire();
    ImportContent(*lease, content, options.appId, UnixNow());
    std::cout << path << ": imported\n";
    return 0;
}

// The value of --NAME, when it is the only option given besides `allowed`.
std::string OnlyOption(const CommandLine& line, const std::string& name,
                       const std::vector<std::string>& allowed = {}) {
    // Refuses options the command does not know, where they would otherwise be ignored silently.
    // --quiet is not among the values and passes. An absent option and one given as empty text
    // both come back as an empty string.
    for (const auto& [given, value] : line.values) {
        if (given != name && std::find(allowed.begin(), allowed.end(), given) == allowed.end()) {
            throw std::invalid_argument("unknown option --" + given);
        }
    }
    auto found = line.values.find(name);
    return found == line.values.end() ? std::string() : found->second;
}

int MigrateCommand(const CommandLine& line) {
    // Each call names the other option as allowed; without that, the first call would refuse --to
    // and the second --from.
    std::string from = OnlyOption(line, "from", {"to"});
    std::string to = OnlyOption(line, "to", {"from"});
    if (from.empty() || to.empty()) throw std::invalid_argument("migrate needs --from and --to");
    TableSums sums = Migrate(from, to);
    for (const auto& [table, sum] : sums) {
        // Sixteen hex digits and the terminator. The format pads with zeros, so 255 prints as
        // 00000000000000ff and checksums of two runs compare digit by digit.
        char checksum[17];
        std::snprintf(checksum, sizeof checksum, "%016llx",
                      static_cast<unsigned long long>(sum.checksum));
        std::cout << TableName(table) << ": " << sum.rows << " rows, checksum " << checksum << "\n";
    }
    // Reached only when Migrate has returned; an exception from it goes to main, which prints the
    // message and exits with a failure code.
    std::cout << "moved, and the destination's counts and checksums match the source's\n";
    return 0;
}

int BackupCommand(const std::string& file, const CommandLine& line) {
    std::string db = OnlyOption(line, "db");
    // Falls back to the database a server started without --db uses, so both commands mean the
    // same store by default.
    if (db.empty()) db = BackendOptions{}.database;
    const std::string prefix = "sqlite:";
    // The prefix decides the kind of store and is cut off before the copy: "sqlite:game.db"
    // becomes the path "game.db".
    if (db.rfind(prefix, 0) != 0) {
        throw std::invalid_argument(
            "backup copies SQLite stores; back PostgreSQL up with pg_dump (see server/README.md)");
    }
    BackUpSqlite(db.substr(prefix.size()), file);
    std::cout << file << ": written\n";
    return 0;
}

// Read apart from Options because the drain belongs to Serve, not to the backend. Zero is allowed
// and makes the server stop without a wait.
unsigned long DrainSeconds(const CommandLine& line) {
    auto given = line.values.find("drain-seconds");
    if (given == line.values.end()) return DEFAULT_DRAIN_SECONDS;
    return Number(given->first, given->second, 0, 3600);
}

// Waits `seconds`, or less when one of `signals` arrives meanwhile.
void WaitUnlessSignalled(const sigset_t& signals, unsigned long seconds) {
    // A fixed end on the steady clock: setting the system time does not stretch or shorten the
    // wait, and neither do interruptions, as each turn waits only for what is left.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        // The nanosecond field must stay below one second, so the rest is split: 2,500,000,000 ns
        // become 2 s and 500,000,000 ns.
        timespec wait{static_cast<time_t>(left.count() / 1'000'000'000),
                      static_cast<long>(left.count() % 1'000'000'000)};
        // Takes the pending signal and returns its number, or -1 on time-out. The signals must be
        // blocked already, as Serve does; otherwise their default action would end the process
        // during the wait.
        if (sigtimedwait(&signals, nullptr, &wait) >= 0) {
            ServerLog::Info("Backend", "signalled again: the drain ends now");
            return;
        }
        // EINTR means a handler for some other signal ran; the loop then goes on with the
        // remaining time.
        if (errno != EINTR) return;  // EAGAIN: the time is up
    }
}

// Runs the server from start to exit, and the order matters: block the signals, start the backend,
// wait for a signal, drain, then stop. An exception while starting leaves through main, which
// reports it and exits with a failure code.
int Serve(BackendOptions options, bool quiet, unsigned long drainSeconds) {
    // Every thread started from here on inherits the blocked signals; main waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Has to come before the backend exists. A thread created earlier would have the signals
    // unblocked, and SIGTERM delivered to it would kill the process without a drain.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // --quiet silences just the access lines; the start, drain and stop messages below still
    // appear. Without a sink the router skips building the line altogether.
    if (!quiet) {
        options.accessLog = [](std::string_view line) {
            // Drops the 9 characters of "[Access] " that Router::Answer puts in front, as the log
            // call passes that name itself. substr throws for a line shorter than 9, so the two
            // places must change together.
            ServerLog::Info("Access", line.substr(9));
        };
    }
    Backend backend(options);
    backend.Start();
    ServerLog::Info("Backend", "listening on " + backend.BaseUrl());
    int received = 0;
    // A signal that arrived during start-up has stayed pending because it is blocked, and is
    // picked up here at once.
    sigwait(&signals, &received);
    ServerLog::Info("Backend", std::string("draining for ") + std::to_string(drainSeconds) +
                                   " s on " + strsignal(received));
    // Draining must begin before the wait: the delay gives whoever polls /readyz time to see the
    // 503 and send new traffic elsewhere while this instance still answers.
    backend.Drain();
    WaitUnlessSignalled(signals, drainSeconds);
    ServerLog::Info("Backend", "stopping");
    // The signals are still blocked, so a further SIGTERM or SIGINT does not cut short the answers
    // in flight.
    backend.Stop();
    ServerLog::Info("Backend", "stopped");
    return 0;
}

}  // namespace

// Picks the command from the first word; without words it serves. The exit code is 0 for success,
// 1 for a failure at run time or content with problems, and 2 for a wrong command line, which also
// prints the usage.
int main(int argc, char** argv) {
    try {
        CommandLine line = Parse(argc, argv);
        if (!line.words.empty() && line.words[0] == "content") {
            if (line.words.size() != 3) throw std::invalid_argument("content check|import FILE");
            if (line.words[1] == "check") return CheckCommand(line.words[2]);
            if (line.words[1] == "import") return ImportCommand(line.words[2], Options(line));
            throw std::invalid_argument("content check|import FILE");
        }
        // With extra words this does not match, and the command line ends in the "unexpected
        // migrate" error below.
        if (line.words.size() == 1 && line.words[0] == "migrate") return MigrateCommand(line);
        if (!line.words.empty() && line.words[0] == "backup") {
            if (line.words.size() != 2)
                throw std::invalid_argument("backup FILE [--db sqlite:PATH]");
            return BackupCommand(line.words[1], line);
        }
        if (!line.words.empty()) throw std::invalid_argument("unexpected " + line.words[0]);
        // Options and DrainSeconds are evaluated before Serve begins, so a bad value is reported
        // before any thread or socket exists.
        return Serve(Options(line), line.quiet, DrainSeconds(line));
    } catch (const std::invalid_argument& error) {
        std::cerr << "kestrix-server: " << error.what() << "\n" << USAGE;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "kestrix-server: " << error.what() << "\n";
        return 1;
    }
}
