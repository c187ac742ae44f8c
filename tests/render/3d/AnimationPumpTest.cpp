// The 3D view's event-loop pump: it waits for its deadline serving events,
// and stops waiting once the program quits.
#include "render/3d/AnimationPump.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace animation_pump_test {

using tarnwick::EventLoopPump;

namespace {

TEST(EventLoopPump, ServesEventsUntilTheDeadline)
{
    EventLoopPump pump;
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    const uint32_t deadline = pump.Now() + 30;
    EXPECT_TRUE(pump.PumpUntil(deadline));
    EXPECT_TRUE(served);
    EXPECT_GE(static_cast<int32_t>(pump.Now() - deadline), 0);
}

// QCoreApplication::exit ends every loop of the thread and keeps new ones
// from running until the application's own loop has returned: the pump
// says so rather than return as if its deadline had come.
TEST(EventLoopPump, OnceTheProgramIsToldToQuitItSaysSo)
{
    EventLoopPump pump;
    bool beforeQuit = false;
    bool afterQuit = true;
    bool during = true;
    QTimer::singleShot(0, [&] {
        beforeQuit = pump.PumpUntil(pump.Now() + 10);
        // Told while it waits: it ends then.
        QTimer::singleShot(20, [] { QCoreApplication::exit(0); });
        during = pump.PumpUntil(pump.Now() + 600000);
        // Told before it starts: it does not wait at all.
        afterQuit = pump.PumpUntil(pump.Now() + 600000);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(beforeQuit);
    EXPECT_FALSE(during);
    EXPECT_FALSE(afterQuit);
    // The application's loop has ended: loops run again, and so does the pump.
    EXPECT_TRUE(pump.PumpUntil(pump.Now() + 10));
}

} // namespace

} // namespace animation_pump_test
