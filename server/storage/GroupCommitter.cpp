/*
 * Gathers writes from many threads into batches run by one thread. Run queues a job and blocks
 * until Loop has put it through the runner; jobs arriving meanwhile form the next batch.
 */
#include "server/storage/GroupCommitter.h"

namespace Kestrix::Server {

GroupCommitter::GroupCommitter(BatchRunner runner)
    : _runner(std::move(runner)), _thread([this] { Loop(); }) {}

GroupCommitter::~GroupCommitter() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

void GroupCommitter::Run(const std::function<void(Connection&)>& work) {
    Job job{&work, nullptr, false};
    std::unique_lock lock(_mutex);
    // The queue holds a pointer into this stack frame, which stays valid because Run waits until
    // the job is done.
    _queue.push_back(&job);
    _wake.notify_one();
    _done.wait(lock, [&] { return job.done; });
    lock.unlock();
    if (job.error) std::rethrow_exception(job.error);
}

void GroupCommitter::Loop() {
    std::vector<Job*> batch;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) return;  // stopping, and nothing is left to write
            batch.swap(_queue);
        }
        try {
            _runner(batch);
        } catch (...) {
            for (auto* job : batch) {
                // A failure of the whole batch reaches each job that has no error of its own.
                if (!job->error) job->error = std::current_exception();
            }
        }
        {
            std::lock_guard lock(_mutex);
            for (auto* job : batch) job->done = true;
        }
        _done.notify_all();
        batch.clear();
    }
}

}  // namespace Kestrix::Server
