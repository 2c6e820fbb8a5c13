#pragma once
// The server's log: "[" + tag + "] " + message lines, from any thread. Secrets (tokens,
// anonymous ids, database passwords) and request data are never handed to it.
#include <functional>
#include <string_view>

namespace Kestrix::Server {

class ServerLog {
  public:
    using Sink = std::function<void(std::string_view line)>;

    // Replaces the output (nullptr: standard error). Not to be called while requests run.
    static void SetSink(Sink sink);
    static void Info(std::string_view tag, std::string_view message);
    static void Error(std::string_view tag, std::string_view message);
};

}  // namespace Kestrix::Server
