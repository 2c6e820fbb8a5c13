#pragma once
// kestrix-server run as a child process on an ephemeral 127.0.0.1 port, for the tests that
// kill or signal the process itself.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestrix::Server::Testing {

class ServerProcess {
  public:
    // Starts kestrix-server with `arguments` plus --listen 127.0.0.1:0, its output going to
    // `logPath`, and waits (up to 30 s) until it listens. Throws when it does not.
    ServerProcess(std::vector<std::string> arguments, std::string logPath);
    ~ServerProcess();

    uint16_t Port() const { return _port; }
    void Signal(int signal);
    // The exit status after the process ends (waits up to `limit`); -1 when it did not end.
    int Wait(std::chrono::seconds limit);
    std::string Log() const;

  private:
    pid_t _pid = -1;
    uint16_t _port = 0;
    std::string _logPath;
};

}  // namespace Kestrix::Server::Testing
