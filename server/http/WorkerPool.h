#pragma once
// Runs jobs on a fixed number of threads (named "kx-worker"). A job that throws is logged and
// the thread goes on.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Kestrix::Server {

class WorkerPool {
  public:
    using Job = std::function<void()>;

    explicit WorkerPool(unsigned threads);
    ~WorkerPool() { Join(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(Job job);

    // True while a job posted now starts at once on a waiting thread: a thread may then
    // stay with its connection for a moment without holding anyone up.
    bool HasSpareThread() const { return _queued.load() == 0 && _waiting.load() > 0; }

    // Runs what was posted, then ends the threads.
    void Join();

  private:
    void Work();
    bool Take(Job& job);

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;   // guarded by _mutex
    bool _stopping = false;  // guarded by _mutex
    // Written under _mutex, read without it.
    std::atomic<size_t> _queued = 0;
    std::atomic<size_t> _waiting = 0;
    std::vector<std::thread> _threads;
};

}  // namespace Kestrix::Server
