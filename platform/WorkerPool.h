// A lasting set of worker threads that run posted jobs in the order posted.
// Threads start only when a job finds none free, up to a limit, and end only
// with the pool, so that work handed out again and again (a viewport's segment
// loaders, draw after draw) pays for no thread start or join each time.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

class WorkerPool {
public:
    // Starts a thread running the function; throws (std::system_error) when it cannot.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;

    explicit WorkerPool(int maxThreads);
    // Runs every job still queued, then joins every thread.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // How the pool starts its threads (std::thread unless set); for tests and
    // benchmarks, before the first Post.
    void SetThreadStarter(ThreadStarter starter);

    // Queues the job `copies` times. Threads are started while fewer are free
    // than copies wait, up to the limit; a thread that cannot start is not
    // tried again for this call. Copies beyond the threads there are wait for
    // the next free one. Returns the copies queued: all of them, or 0 when the
    // pool has no thread and none could start (the caller does the work).
    // Jobs must not throw.
    int Post(const std::function<void()>& job, int copies = 1);

    // Threads started so far (they all live until the pool goes).
    int GetThreadCount() const;

private:
    void Work();

    const int m_maxThreads;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    // Threads waiting for a job.
    int m_idle = 0;
    bool m_stopping = false;
    ThreadStarter m_startThread;
};

} // namespace tarnwick
