// The lasting worker pool: threads started only when no free one waits and
// never past the limit, the same threads serving post after post, jobs in the
// order posted, threads that cannot start, and the queued jobs run before the
// pool ends. Run under ThreadSanitizer by scripts/test.sh.
#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

namespace worker_pool_test {

using tarnwick::WorkerPool;

namespace {

// Jobs that wait at a gate until it opens, and a count of those that ended.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;
    int ended = 0;
    std::set<std::thread::id> threads;

    std::function<void()> Job()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(mutex);
            ++waiting;
            threads.insert(std::this_thread::get_id());
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
            ++ended;
            changed.notify_all();
        };
    }
    void WaitUntilWaiting(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return waiting >= count; });
    }
    void WaitUntilEnded(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return ended >= count; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Starts threads, refusing any past the given number.
WorkerPool::ThreadStarter StartAtMost(int allowed, std::atomic<int>& started)
{
    return [allowed, &started](std::function<void()> body) {
        if (started >= allowed)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return std::thread(std::move(body));
    };
}

} // namespace

TEST(WorkerPool, StartsThreadsOnlyAsBusyOnesLeaveJobsWaitingAndNeverPastTheLimit)
{
    Gate gate;
    WorkerPool pool(4);
    EXPECT_EQ(pool.GetThreadCount(), 0);
    EXPECT_EQ(pool.Post(gate.Job()), 1);
    EXPECT_EQ(pool.GetThreadCount(), 1);
    EXPECT_EQ(pool.Post(gate.Job(), 2), 2);
    EXPECT_EQ(pool.GetThreadCount(), 3);
    gate.WaitUntilWaiting(3);
    // Six more: one thread more, the rest wait for a free one.
    EXPECT_EQ(pool.Post(gate.Job(), 6), 6);
    EXPECT_EQ(pool.GetThreadCount(), 4);
    gate.WaitUntilWaiting(4);
    gate.Open();
    gate.WaitUntilEnded(9);
    EXPECT_EQ(gate.threads.size(), 4u);
}

TEST(WorkerPool, TheSameThreadsServePostAfterPost)
{
    WorkerPool pool(2);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 200; ++i) {
        Gate gate;
        gate.Open();
        pool.Post(gate.Job(), 1 + i % 3);
        gate.WaitUntilEnded(1 + i % 3);
        std::lock_guard<std::mutex> lock(gate.mutex);
        threads.insert(gate.threads.begin(), gate.threads.end());
    }
    EXPECT_LE(pool.GetThreadCount(), 2);
    EXPECT_LE(threads.size(), 2u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPool, OneThreadRunsJobsInTheOrderPosted)
{
    std::vector<int> order;
    Gate gate; // outlives the pool, whose end still runs the jobs
    {
        WorkerPool pool(1);
        pool.Post(gate.Job());
        gate.WaitUntilWaiting(1);
        for (int i = 0; i < 5; ++i)
            pool.Post([&order, i] { order.push_back(i); });
        gate.Open();
        // The pool's end runs what is still queued.
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(WorkerPool, ThreadsThatCannotStart)
{
    // None at all: nothing is queued and the caller does the work.
    std::atomic<int> none{0};
    WorkerPool refusing(4);
    refusing.SetThreadStarter(StartAtMost(0, none));
    bool ran = false;
    EXPECT_EQ(refusing.Post([&ran] { ran = true; }, 3), 0);
    EXPECT_EQ(refusing.GetThreadCount(), 0);
    EXPECT_FALSE(ran);

    // One only: every copy runs, one after another, on that thread.
    std::atomic<int> one{0};
    Gate gate;
    {
        WorkerPool pool(4);
        pool.SetThreadStarter(StartAtMost(1, one));
        gate.Open();
        EXPECT_EQ(pool.Post(gate.Job(), 3), 3);
        EXPECT_EQ(pool.GetThreadCount(), 1);
        gate.WaitUntilEnded(3);
    }
    EXPECT_EQ(one, 1);
    EXPECT_EQ(gate.threads.size(), 1u);
}

} // namespace worker_pool_test
