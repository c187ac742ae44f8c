// The message pump of long operations: runs what waits for the UI thread,
// never blocks, and does nothing on other threads.
#include "platform/MessagePump.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace message_pump_test {

TEST(MessagePump, RunsWaitingEventsAndReturnsWhenNoneAreLeft)
{
    int ran = 0;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ++ran; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ++ran; }, Qt::QueuedConnection);
    bool timerFired = false;
    QTimer later; // a timer that is not due yet is not waited for
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&] { timerFired = true; });
    later.start(60000);

    auto start = std::chrono::steady_clock::now();
    PumpMessages();
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(timerFired);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    PumpMessages(); // an empty queue returns at once
    EXPECT_EQ(ran, 2);
}

TEST(MessagePump, WorkerThreadsDoNotRunTheUiThreadsEvents)
{
    std::atomic<int> ran = 0;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ++ran; }, Qt::QueuedConnection);
    std::thread worker([] { PumpMessages(); });
    worker.join();
    EXPECT_EQ(ran.load(), 0);
    PumpMessages();
    EXPECT_EQ(ran.load(), 1);
}

} // namespace message_pump_test
