#pragma once
// The database check behind /healthz: a cheap query run on a thread of its own, so a
// database that hangs costs the asking request at most the probe's time-out, and never
// more than one probe (and one connection) at a time.
//
// Check() asks for a probe and waits up to the time-out for one that finishes after it
// asked (a probe already under way counts). Concurrent checks share the probe. A probe
// still hanging when a check gives up goes on; the next check waits for it again.
//
// Thread safety: Check may be called from any number of threads at once. The destructor
// waits for a probe under way to end.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Kestrix::Server {

class HealthProbe {
  public:
    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{2000};

    // `probe` returns when the database answered and throws (its what() the reason) when
    // it did not.
    explicit HealthProbe(std::function<void()> probe,
                         std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);
    ~HealthProbe();
    HealthProbe(const HealthProbe&) = delete;
    HealthProbe& operator=(const HealthProbe&) = delete;

    // None when the database answered; otherwise a short reason.
    std::optional<std::string> Check();

  private:
    void Run();

    std::function<void()> _probe;
    std::chrono::milliseconds _timeout;
    std::mutex _mutex;
    std::condition_variable _wanted;    // a probe was asked for, or the probe thread must end
    std::condition_variable _finished;  // a probe finished
    bool _asked = false;
    bool _stopping = false;
    uint64_t _probesFinished = 0;
    std::optional<std::string> _lastProblem;
    std::thread _thread;
};

}  // namespace Kestrix::Server
