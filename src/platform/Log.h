#pragma once
// The game's one logger.
//
// A line is "[" + tag + "] " + message (Tagged), or a message that already carries
// its bracketed tag (Write). Lines below the minimum level are dropped. Error lines
// are also handed to the error listeners (the crash-report sink). Release builds
// switch output off entirely with SetEnabled(false).
//
// Thread safety: main thread only, like everything in the game; the default sink
// writes to stderr so that machine-readable output on stdout stays clean.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrix {

enum class LogLevel { Verbose = 0, Debug = 1, Info = 2, Warning = 3, Error = 4 };

const char* LogLevelName(LogLevel level);

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view line) = 0;
};

class Log {
  public:
    using ErrorListener = std::function<void(std::string_view line)>;

    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();
    static void SetEnabled(bool enabled);

    // Replaces the output sink; nullptr restores stderr. The sink is not owned.
    static void SetSink(LogSink* sink);
    static LogSink* Sink();
    // Error lines go to every listener (also when output is disabled or the
    // level filters them out of the sink). Returns an id for RemoveErrorListener.
    static int AddErrorListener(ErrorListener listener);
    static void RemoveErrorListener(int id);
    // Back to the start-up state: level Verbose, enabled, stderr, no listeners.
    static void Reset();

    static void Write(LogLevel level, std::string_view line);
    static void Tagged(LogLevel level, std::string_view tag, std::string_view message);

    static void Verbose(std::string_view line) { Write(LogLevel::Verbose, line); }
    static void Debug(std::string_view line) { Write(LogLevel::Debug, line); }
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }

    // Logs once per process per key: for operations that are not available yet.
    static void Once(LogLevel level, std::string_view key, std::string_view line);
};

// A sink that keeps every line, for tests and for tools that inspect the log.
class MemoryLogSink : public LogSink {
  public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    void Write(LogLevel level, std::string_view line) override;
    const std::vector<Line>& Lines() const { return _lines; }
    bool Contains(std::string_view fragment) const;
    int Count(std::string_view fragment) const;
    void Clear() { _lines.clear(); }

  private:
    std::vector<Line> _lines;
};

}  // namespace Kestrix
