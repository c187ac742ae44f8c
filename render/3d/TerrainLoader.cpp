/*
 * Runs terrain segment loads on a lazily started pool of lower-priority threads. The pool drains a
 * shared queue under m_lock. Two condition variables carry the signals: m_queued wakes loaders,
 * and m_ended signals both a thread ending and a load ending. On the UI thread the waits poll
 * their conditions while serving cross-thread calls instead of blocking.
 */
#include "render/3d/TerrainLoader.h"

#include "platform/CallQueue.h"
#include "platform/UiThread.h"
#include "render/3d/3DSegmentData.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tarnwick {

namespace {

// Linux gives every thread its own nice value.
void LowerThreadPriority(int niceness)
{
    const auto thread = static_cast<id_t>(gettid());
    // getpriority may rightly return -1, so errno alone tells whether it failed.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(current + niceness, 19));
}

} // namespace

// At least one thread, even for 0 or a negative count.
TerrainLoader::TerrainLoader(int threads) : m_threadCount(std::max(threads, 1)) {}

TerrainLoader::~TerrainLoader()
{
    Stop();
}

void TerrainLoader::StartThreads()
{
    // Set under Queue's lock before any thread can end, so Stop never sees a false zero.
    m_running = m_threadCount;
    for (int i = 0; i < m_threadCount; ++i)
        m_threads.emplace_back([this] { Run(); });
}

void TerrainLoader::Queue(C3DSegmentData* segment)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_stopping) {
            m_queue.push_back(segment);
            if (m_threads.empty())
                StartThreads();
            // A null segment marks it as accepted. A refused one is dropped outside the lock.
            segment = nullptr;
        }
    }
    if (segment) {
        segment->DropLoad();
        return;
    }
    m_queued.notify_one();
}

void TerrainLoader::Run()
{
    LowerThreadPriority(kNiceness);
    for (;;) {
        C3DSegmentData* segment = nullptr;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_queued.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
            // Stop empties the queue, so a loader exits once its current load is finished.
            if (m_queue.empty())
                break;
            segment = m_queue.front();
            m_queue.pop_front();
        }
        segment->RunQueuedLoad();
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        --m_running;
    }
    m_ended.notify_all();
    // Lets Stop's wait on the UI thread see m_running reach zero.
    WakeUiThread();
}

void TerrainLoader::Stop()
{
    std::deque<C3DSegmentData*> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        // The queue is taken under the lock, and its loads are dropped outside it.
        dropped.swap(m_queue);
    }
    m_queued.notify_all();
    for (C3DSegmentData* segment : dropped)
        segment->DropLoad();
    auto allEnded = [this] {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_running == 0;
    };
    if (IsUiThread()) {
        // Polls the count while serving calls, so a load waiting on the UI thread can finish.
        WaitServingCalls(allEnded);
    } else {
        std::unique_lock<std::mutex> guard(m_lock);
        m_ended.wait(guard, [this] { return m_running == 0; });
    }
    for (std::thread& thread : m_threads)
        thread.join();
    // Cleared threads and m_running at 0 make a second Stop, as from the destructor, return at
    // once.
    m_threads.clear();
}

uint64_t TerrainLoader::LoadsEnded() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loadsEnded;
}

void TerrainLoader::NotifyLoadEnded()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_loadsEnded;
    }
    m_ended.notify_all();
    WakeUiThread();
}

void TerrainLoader::WaitForLoadEnd(uint64_t seen, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (IsUiThread()) {
        // The deadline is checked at each wake, so the wait ends after timeoutMs even with no load
        // ending.
        WaitServingCalls([&] { return LoadsEnded() != seen || std::chrono::steady_clock::now() >= deadline; });
        return;
    }
    std::unique_lock<std::mutex> guard(m_lock);
    m_ended.wait_until(guard, deadline, [&] { return m_loadsEnded != seen; });
}

} // namespace tarnwick
