/*
 * Leaves a one-line crash report on disk and picks it up on a later run. Install prepares the path
 * in a static buffer while the process is healthy, because the signal handler may neither allocate
 * nor build strings. Both ends must be given the same data directory, since each derives the file
 * from it.
 */
#include "platform/FatalSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>

namespace Kestrix {
namespace {

// Written only by Install, read by the handler: no allocation while crashing.
char g_reportPath[4096] = {0};

// Loops because write may accept only part of the text; an error or zero ends it, leaving a
// shortened report.
void WriteAll(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGABRT:
            return "SIGABRT";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
    }
    return "fatal signal";
}

extern "C" void OnFatalSignal(int signal) {
    // Only async-signal-safe calls from here on.
    if (g_reportPath[0] != 0) {
        const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            WriteAll(fd, "The game ended on ");
            WriteAll(fd, SignalName(signal));
            WriteAll(fd, "\n");
            ::close(fd);
        }
    }
    std::signal(signal, SIG_DFL);
    // The signal is blocked while its handler runs, so this one stays pending until the handler
    // returns and then ends the process by the default action.
    std::raise(signal);
}

}  // namespace

void FatalSignals::Install(const std::filesystem::path& dataDirectory) {
    const std::string path = (dataDirectory / FILE_NAME).string();
    // The terminator needs a byte too, so 4095 bytes is the longest path accepted; a longer one
    // changes nothing and installs no handlers.
    if (path.size() >= sizeof(g_reportPath)) return;
    std::error_code ec;
    std::filesystem::create_directories(dataDirectory, ec);
    // Copied before the handlers go in, so the first signal already finds a path.
    std::memcpy(g_reportPath, path.c_str(), path.size() + 1);
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE}) {
        struct sigaction action {};
        action.sa_handler = OnFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

std::optional<std::string> FatalSignals::TakeReport(const std::filesystem::path& dataDirectory) {
    const auto file = dataDirectory / FILE_NAME;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    // The handler writes one short line; read no more than a report may hold.
    std::string text(MAX_REPORT_BYTES, '\0');
    {
        std::ifstream in(file, std::ios::binary);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    }
    std::filesystem::remove(file, ec);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The handler creates the file before writing to it, so even an empty one means a crash and
    // still yields a report.
    return text.empty() ? std::string("The game ended on a fatal signal") : text;
}

}  // namespace Kestrix
