/*
 * Post starts threads on demand and queues the jobs, and each thread runs Work, which takes jobs
 * from the shared queue under one mutex. The idle count tells Post how many threads are free, and
 * the destructor's stop flag makes each thread leave once the queue is empty.
 */
#include "platform/WorkerPool.h"

#include <algorithm>
#include <exception>

namespace tarnwick {

// A limit below 1 becomes 1, so at least one thread may be started.
WorkerPool::WorkerPool(int maxThreads) : m_maxThreads(std::max(maxThreads, 1)) {}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void WorkerPool::SetThreadStarter(ThreadStarter starter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_startThread = std::move(starter);
}

int WorkerPool::Post(const std::function<void()>& job, int copies)
{
    if (copies < 1)
        return 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Idle threads not yet promised to a job already waiting.
    const int free = std::max(m_idle - static_cast<int>(m_jobs.size()), 0);
    // Example: 4 copies, 1 idle thread with no job waiting, and 2 of a limit of 8 running gives
    // min(3, 6) = 3 threads to start. A result of zero or less starts none.
    int toStart = std::min(copies - free, m_maxThreads - static_cast<int>(m_threads.size()));
    for (; toStart > 0; --toStart) {
        try {
            // A new thread waits for the lock before it looks for a job.
            std::function<void()> body = [this] { Work(); };
            m_threads.push_back(m_startThread ? m_startThread(std::move(body)) : std::thread(std::move(body)));
        } catch (const std::exception&) {
            break;
        }
    }
    // Nothing is queued only when no thread exists at all; threads already running take every
    // copy.
    if (m_threads.empty())
        return 0;
    for (int i = 0; i < copies; ++i)
        m_jobs.push_back(job);
    lock.unlock();
    if (copies == 1)
        m_wake.notify_one();
    else
        m_wake.notify_all();
    return copies;
}

int WorkerPool::GetThreadCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_threads.size());
}

void WorkerPool::Work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_jobs.empty()) {
            if (m_stopping)
                return;
            ++m_idle;
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
            --m_idle;
            continue;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace tarnwick
