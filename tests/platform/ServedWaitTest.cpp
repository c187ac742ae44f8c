// Events on descriptors, and waits that keep serving the UI thread's events.
#include "platform/EventFd.h"
#include "platform/ServedWait.h"

#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace served_wait_test {

using namespace tarnwick;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
// duration_cast truncates, so 149.9 ms counts as 149.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}
} // namespace

TEST(EventFd, SetStaysUntilReset)
{
    EventFd event;
    EXPECT_FALSE(event.IsSet());
    // Reset reports whether the event was set, so it is false here.
    EXPECT_FALSE(event.Reset());
    event.Set();
    event.Set();
    EXPECT_TRUE(event.IsSet());
    // IsSet only looks and does not consume the event.
    EXPECT_TRUE(event.IsSet());
    // One reset clears any number of sets.
    EXPECT_TRUE(event.Reset());
    EXPECT_FALSE(event.IsSet());
}

TEST(ServedWait, ReturnsTheReadyDescriptorOrNoneAfterTheTime)
{
    EventFd first, second;
    second.Set();
    // The result is the index of the ready descriptor in the list, so the second one gives 1.
    EXPECT_EQ(WaitServingEvents({first.Handle(), second.Handle()}, 1000), 1);
    // A -1 entry is skipped but still holds its place in the indexing; a zero timeout returns
    // without waiting.
    EXPECT_EQ(WaitServingEvents({-1, second.Handle()}, 0), 1);
    second.Reset();
    const Clock::time_point start = Clock::now();
    // With nothing ready, -1 comes only after the full 150 ms; the 140 ms bound leaves room for
    // clock granularity.
    EXPECT_EQ(WaitServingEvents({first.Handle(), second.Handle()}, 150), -1);
    EXPECT_GE(MillisecondsSince(start), 140);
    EXPECT_EQ(WaitServingEvents({-1}, 0), -1);
}

TEST(ServedWait, ServesTimersAndWakesAtOnce)
{
    EventFd event;
    int ticks = 0;
    QTimer ticker;
    // The ticks only happen if the wait runs this thread's event loop; the third tick, about 60 ms
    // in, sets the event.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 3)
            event.Set();
    });
    ticker.start(20);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(WaitServingEvents({event.Handle()}, 30000), 0);
    // Exactly three ticks shows that the wait returns as soon as the event is set, before a fourth
    // tick.
    EXPECT_EQ(ticks, 3);
    EXPECT_LT(MillisecondsSince(start), 10000);
}

TEST(ServedWait, NestedWaitsEachEnd)
{
    EventFd outer, inner;
    bool innerDone = false;
    // The inner wait runs inside a timer callback of the outer wait, and outer is set only after
    // the inner wait has returned.
    QTimer::singleShot(10, [&] {
        QTimer::singleShot(10, [&] { inner.Set(); });
        innerDone = WaitServingEvents({inner.Handle()}, 20000) == 0;
        outer.Set();
    });
    EXPECT_EQ(WaitServingEvents({outer.Handle()}, 20000), 0);
    EXPECT_TRUE(innerDone);
}

TEST(ServedWait, ServeEventsForRunsItsTimeUnlessWoken)
{
    EventFd wake;
    Clock::time_point start = Clock::now();
    // Without a wake descriptor, ServeEventsFor runs its whole time and returns false.
    EXPECT_FALSE(ServeEventsFor(120));
    EXPECT_GE(MillisecondsSince(start), 110);
    QTimer::singleShot(20, [&] { wake.Set(); });
    start = Clock::now();
    // Woken by the descriptor, it returns true well before its 20000 ms.
    EXPECT_TRUE(ServeEventsFor(20000, wake.Handle()));
    EXPECT_LT(MillisecondsSince(start), 10000);
}

TEST(ServedWait, WorkerThreadsWaitInPoll)
{
    EventFd event;
    int result = -2;
    std::thread worker([&] { result = WaitServingEvents({event.Handle()}, 20000); });
    std::this_thread::sleep_for(20ms);
    event.Set();
    worker.join();
    EXPECT_EQ(result, 0);
    // The event stays set after the worker's wait, so a zero-timeout WaitForDescriptors still
    // finds index 0 ready.
    EXPECT_EQ(WaitForDescriptors({event.Handle()}, 0), 0);
}

} // namespace served_wait_test
