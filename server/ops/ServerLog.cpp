/*
 * Formats log lines and passes them to the sink, or to standard error when none is set. Info() and
 * Error() differ only in the level they give WriteLine(), whose mutex also guards replacing the
 * sink.
 */
#include "server/ops/ServerLog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace Kestrix::Server {
namespace {

std::mutex& SinkMutex() {
    // Built on first use, so logging works even while other static objects are being constructed.
    static std::mutex mutex;
    return mutex;
}

ServerLog::Sink& CurrentSink() {
    static ServerLog::Sink sink;
    return sink;
}

void WriteLine(std::string_view level, std::string_view tag, std::string_view message) {
    std::string line;
    line.reserve(tag.size() + message.size() + level.size() + 4);
    line.append("[").append(tag).append("] ");
    if (!level.empty()) line.append(level).append(": ");
    line.append(message);
    std::lock_guard lock(SinkMutex());
    if (CurrentSink()) {
        // Runs with the mutex held, so a sink must not call ServerLog itself: std::mutex is not
        // recursive.
        CurrentSink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

}  // namespace

void ServerLog::SetSink(Sink sink) {
    std::lock_guard lock(SinkMutex());
    CurrentSink() = std::move(sink);
}

void ServerLog::Info(std::string_view tag, std::string_view message) {
    WriteLine("", tag, message);
}

void ServerLog::Error(std::string_view tag, std::string_view message) {
    WriteLine("error", tag, message);
}

}  // namespace Kestrix::Server
