/*
 * Runs posted jobs on a fixed set of threads, in the order they were queued. Post() appends under
 * the mutex and wakes one thread; each thread loops in Work(), fetching jobs through Take() until
 * the pool stops and the queue is empty.
 */
#include "server/http/WorkerPool.h"

#include <pthread.h>

#include <exception>
#include <string>
#include <string_view>

#include "server/ops/ServerLog.h"

namespace Kestrix::Server {

namespace {
constexpr std::string_view LOG_TAG = "HttpFront";
}

WorkerPool::WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
        _threads.emplace_back([this] {
            pthread_setname_np(pthread_self(), "kx-worker");
            Work();
        });
    }
}

void WorkerPool::Post(Job job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
        _queued.store(_jobs.size());
    }
    _wake.notify_one();
}

// Jobs already queued still run before the threads end. Must not be called from a job, which would
// join its own thread.
void WorkerPool::Join() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (auto& thread : _threads) thread.join();
    _threads.clear();
}

void WorkerPool::Work() {
    Job job;
    while (Take(job)) {
        try {
            job();
        } catch (const std::exception& error) {
            ServerLog::Error(LOG_TAG, std::string("worker: ") + error.what());
        } catch (...) {
            ServerLog::Error(LOG_TAG, "worker: unknown exception");
        }
        // Frees what the job captured now; otherwise an idle worker would keep it alive until its
        // next job.
        job = nullptr;
    }
}

bool WorkerPool::Take(Job& job) {
    std::unique_lock lock(_mutex);
    ++_waiting;
    _wake.wait(lock, [this] { return !_jobs.empty() || _stopping; });
    --_waiting;
    // Empty after the wait means stopping; while jobs remain, stopping alone does not end a
    // worker.
    if (_jobs.empty()) return false;
    job = std::move(_jobs.front());
    _jobs.pop_front();
    _queued.store(_jobs.size());
    return true;
}

}  // namespace Kestrix::Server
