// Calls from worker threads run on the UI thread: from the event loop, and
// while the UI thread waits for the workers themselves.
#include "platform/CallQueue.h"
#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace call_queue_test {

using namespace tarnwick;

TEST(CallQueue, RunsAtOnceOnTheUiThread)
{
    // On the UI thread the call runs directly, leaving nothing queued, so RunPendingCalls has no
    // call to run and returns 0.
    ASSERT_TRUE(IsUiThread());
    int calls = 0;
    CallOnUiThread([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(RunPendingCalls(), 0);
}

TEST(CallQueue, WorkerCallRunsOnTheUiThreadFromTheEventLoop)
{
    const std::thread::id ui = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // done is set only after CallOnUiThread returns, so when the loop below sees it, ranOn has
        // already been written.
        CallOnUiThread([&] { ranOn = std::this_thread::get_id(); });
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(ranOn, ui);
}

TEST(CallQueue, ExceptionOfTheCallReachesTheWorker)
{
    std::string caught;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            // The exception is thrown on the UI thread and comes out of CallOnUiThread in the
            // worker, where it is caught.
            CallOnUiThread([] { throw std::runtime_error("no such feature"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
        done = true;
        // Wakes the waiting UI thread so it checks the predicate again now that done is set.
        WakeUiThread();
    });
    WaitServingCalls([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(caught, "no such feature");
}

TEST(CallQueue, UiThreadWaitingForWorkersServesTheirCalls)
{
    // Without serving, each worker would block on its first call and the wait would never end.
    const std::thread::id ui = std::this_thread::get_id();
    constexpr int kWorkers = 4;
    constexpr int kCalls = 50;
    std::vector<std::vector<int>> seen(kWorkers);
    std::atomic<int> wrongThread{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kCalls; ++i)
                CallOnUiThread([&, w, i] {
                    if (std::this_thread::get_id() != ui)
                        ++wrongThread;
                    // Each worker's calls write only its own vector, and all calls run on the one
                    // UI thread.
                    seen[static_cast<size_t>(w)].push_back(i);
                });
            ++finished;
            WakeUiThread();
        });
    // Returns only once all four workers have finished, that is after all 200 calls have run.
    WaitServingCalls([&] { return finished.load() == kWorkers; });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(wrongThread.load(), 0);
    for (const auto& calls : seen) {
        ASSERT_EQ(calls.size(), static_cast<size_t>(kCalls));
        for (int i = 0; i < kCalls; ++i)
            EXPECT_EQ(calls[static_cast<size_t>(i)], i);
    }
}

} // namespace call_queue_test
