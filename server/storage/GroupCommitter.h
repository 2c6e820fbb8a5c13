#pragma once
// Group commit: the write transactions of many request threads handed to one writer thread,
// which takes every transaction waiting at that moment as one batch and commits the batch
// at once, then answers their threads. While a batch commits (the database syncs its log)
// the next one gathers, so the more requests write at once, the more share each commit.
//
// The batch runner (the database's own) decides how a batch runs; it must settle every job:
// leave `error` empty for a job whose writes were committed, or set it to the failure that
// kept them out. The failure of one job never undoes the others.
//
// Thread safety: Run may be called from any number of threads at once; the runner is called
// on the writer thread only.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/storage/Storage.h"

namespace Kestrix::Server {

class GroupCommitter {
  public:
    struct Job {
        const std::function<void(Connection&)>* work;
        std::exception_ptr error;  // set by the runner: why the job's writes were not kept
        bool done = false;
    };
    using BatchRunner = std::function<void(const std::vector<Job*>& batch)>;

    explicit GroupCommitter(BatchRunner runner);
    // Runs what is queued, then stops the writer thread.
    ~GroupCommitter();

    // Blocks until `work` is committed (or not kept: then its failure is rethrown).
    void Run(const std::function<void(Connection&)>& work);

  private:
    void Loop();

    BatchRunner _runner;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    std::vector<Job*> _queue;
    bool _stopping = false;
    std::thread _thread;  // last: starts once the rest is set up
};

}  // namespace Kestrix::Server
