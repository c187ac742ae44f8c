// The auto-reset event: one waiter through per Set, a Set kept until someone
// waits, Reset dropping it, and waiters on other threads woken.
#include "platform/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace auto_reset_event_test {

using namespace std::chrono_literals;
using tarnwick::AutoResetEvent;

TEST(AutoResetEvent, ASetLetsOneWaitThroughAndCloses)
{
    AutoResetEvent event;
    EXPECT_FALSE(event.WaitFor(0ms));
    event.Set();
    event.Set(); // still one pass
    EXPECT_TRUE(event.WaitFor(0ms));
    EXPECT_FALSE(event.WaitFor(0ms));

    AutoResetEvent open(true);
    open.Reset();
    EXPECT_FALSE(open.WaitFor(0ms));
    open.Set();
    open.Wait();
    EXPECT_FALSE(open.WaitFor(0ms));
}

TEST(AutoResetEvent, EachSetWakesOneWaiterOnAnotherThread)
{
    AutoResetEvent event;
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            event.Wait();
            ++passed;
        });
    for (int i = 0; i < 4; ++i) {
        event.Set();
        // Each Set lets exactly one more waiter through.
        while (passed.load() < i + 1)
            std::this_thread::yield();
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(passed, 4);
    EXPECT_FALSE(event.WaitFor(0ms));
}

} // namespace auto_reset_event_test
