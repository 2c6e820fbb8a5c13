/*
 * Runs a caller-supplied check on a dedicated thread and lets callers wait a bounded time for its
 * outcome. Check() raises _asked and sleeps on _finished; Run() takes the request, calls the
 * probe, stores the outcome in _lastProblem and raises _probesFinished. One mutex guards these
 * fields.
 */
#include "server/ops/HealthProbe.h"

#include <exception>

#include "server/ops/ServerLog.h"

namespace Kestrix::Server {

// _thread is declared last in the class, so Run() starts only once the mutex, condition variables
// and flags are constructed.
HealthProbe::HealthProbe(std::function<void()> probe, std::chrono::milliseconds timeout)
    : _probe(std::move(probe)), _timeout(timeout), _thread([this] { Run(); }) {}

HealthProbe::~HealthProbe() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wanted.notify_all();
    // The lock is released by now: Run() needs it to see _stopping, and joining while holding it
    // would deadlock.
    _thread.join();
}

std::optional<std::string> HealthProbe::Check() {
    std::unique_lock lock(_mutex);
    // With the counter at 7, the wait ends when it reaches 8, so an older outcome is not taken for
    // an answer.
    const uint64_t seen = _probesFinished;
    _asked = true;
    _wanted.notify_one();
    if (!_finished.wait_for(lock, _timeout, [&] { return _probesFinished > seen; })) {
        auto millis = _timeout.count();
        return "the database did not answer within " + (millis % 1000 == 0
                                                            ? std::to_string(millis / 1000) + " s"
                                                            : std::to_string(millis) + " ms");
    }
    return _lastProblem;
}

void HealthProbe::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wanted.wait(lock, [&] { return _asked || _stopping; });
        if (_stopping) return;
        _asked = false;
        // A waiting Check() must retake the mutex to return, so holding it during a hanging probe
        // would defeat the time-out.
        lock.unlock();
        // The answer names no host or detail of the database; the log has the error, once
        // for each time the database stops answering.
        std::optional<std::string> problem;
        std::string detail;
        try {
            _probe();
        } catch (const std::exception& error) {
            problem = "the database is unreachable";
            detail = error.what();
        } catch (...) {
            problem = "the database is unreachable";
        }
        lock.lock();
        if (problem && !_lastProblem) ServerLog::Error("Health", *problem + ": " + detail);
        _lastProblem = std::move(problem);
        ++_probesFinished;
        _finished.notify_all();
    }
}

}  // namespace Kestrix::Server
