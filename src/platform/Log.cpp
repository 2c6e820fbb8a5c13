/*
 * Sends each line to one sink, or to stderr when none is set, with the settings, listeners and
 * used keys in one process-wide state. Tagged and Once both end in Write, where error listeners
 * are served before the output filters apply. Reset is registered with ProcessState when the
 * program's statics are built.
 */
#include "platform/Log.h"

#include "platform/ProcessState.h"

#include <cstdio>
#include <map>
#include <set>

namespace Kestrix {
namespace {

struct LogState {
    LogLevel minimum = LogLevel::Verbose;
    bool enabled = true;
    LogSink* sink = nullptr;
    std::map<int, Log::ErrorListener> errorListeners;
    // Reset leaves this counter alone, so an id from before a reset can never remove a listener
    // added after it.
    int nextListenerId = 1;
    std::set<std::string, std::less<>> onceKeys;
};

LogState& State() {
    // Built at first use, so code that logs while other statics are being constructed finds it
    // ready.
    static LogState state;
    return state;
}

void WriteToStderr(LogLevel level, std::string_view line) {
    // A string_view need not end in a null character, hence the explicit length.
    std::fprintf(stderr, "%s %.*s\n", LogLevelName(level), static_cast<int>(line.size()),
                 line.data());
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Verbose:
            return "V";
        case LogLevel::Debug:
            return "D";
        case LogLevel::Info:
            return "I";
        case LogLevel::Warning:
            return "W";
        case LogLevel::Error:
            return "E";
    }
    return "?";
}

void Log::SetMinimumLevel(LogLevel level) {
    State().minimum = level;
}
LogLevel Log::MinimumLevel() {
    return State().minimum;
}
void Log::SetEnabled(bool enabled) {
    State().enabled = enabled;
}
void Log::SetSink(LogSink* sink) {
    State().sink = sink;
}

int Log::AddErrorListener(ErrorListener listener) {
    int id = State().nextListenerId++;
    State().errorListeners.emplace(id, std::move(listener));
    return id;
}

void Log::RemoveErrorListener(int id) {
    State().errorListeners.erase(id);
}

LogSink* Log::Sink() {
    return State().sink;
}

void Log::Reset() {
    State().minimum = LogLevel::Verbose;
    State().enabled = true;
    State().sink = nullptr;
    State().errorListeners.clear();
    State().onceKeys.clear();
}

void Log::Write(LogLevel level, std::string_view line) {
    LogState& state = State();
    if (level == LogLevel::Error) {
        // Copy: a listener may remove itself.
        auto listeners = state.errorListeners;
        for (auto& [id, listener] : listeners) listener(line);
    }
    // A line at the minimum level passes: with Warning (3) as minimum, Info (2) is dropped and
    // Warning is written.
    if (!state.enabled || level < state.minimum) return;
    if (state.sink) {
        state.sink->Write(level, line);
    } else {
        WriteToStderr(level, line);
    }
}

void Log::Tagged(LogLevel level, std::string_view tag, std::string_view message) {
    std::string line;
    // The 3 covers both brackets and the space: "[Log] x" takes 3 + 1 + 3 characters.
    line.reserve(tag.size() + message.size() + 3);
    line.append("[").append(tag).append("] ").append(message);
    Write(level, line);
}

void Log::Once(LogLevel level, std::string_view key, std::string_view line) {
    auto& keys = State().onceKeys;
    if (keys.find(key) != keys.end()) return;
    // Marked before writing, so the key is used up even when the line is filtered out, and a
    // listener that logs the same key again stops at the check above.
    keys.emplace(key);
    Write(level, line);
}

void MemoryLogSink::Write(LogLevel level, std::string_view line) {
    _lines.push_back({level, std::string(line)});
}

bool MemoryLogSink::Contains(std::string_view fragment) const {
    return Count(fragment) > 0;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one, and an empty fragment
// matches every line.
int MemoryLogSink::Count(std::string_view fragment) const {
    int n = 0;
    for (const auto& line : _lines) {
        if (line.text.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

namespace {
const ProcessState::Registration registration{"Log", ProcessState::RANK_PLATFORM, &Log::Reset};
}  // namespace

}  // namespace Kestrix
