// A run of resizes and moves is one drag: started at the first, settled once
// the window has been quiet for the settle time.
#include "platform/SizeMoveWatch.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace size_move_watch_test {

using tarnwick::SizeMoveWatch;

// Shown at 200 x 100, its first events handled.
void Show(QWidget& window)
{
    window.resize(200, 100);
    window.show();
    QCoreApplication::processEvents();
}

TEST(SizeMoveWatch, ARunOfResizesAndMovesStartsOnceAndSettlesAfterTheLast)
{
    QWidget window;
    Show(window);
    SizeMoveWatch watch(&window);
    QSignalSpy started(&watch, &SizeMoveWatch::started);
    QSignalSpy settled(&watch, &SizeMoveWatch::settled);

    for (int step = 1; step <= 5; ++step) {
        window.resize(200 + 10 * step, 100);
        window.move(10 * step, 20);
        QTest::qWait(20);
    }
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(settled.count(), 0);
    EXPECT_TRUE(watch.IsActive());

    EXPECT_TRUE(settled.wait(2000));
    EXPECT_EQ(settled.count(), 1);
    EXPECT_FALSE(watch.IsActive());

    // The next drag starts again.
    window.resize(300, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 2);
    EXPECT_TRUE(settled.wait(2000));
}

// The window manager maximising or restoring the window: its state changes
// first and its new size follows. The run is known for the window manager's
// until it has settled (while it settles too); a later run of the user's
// resizes is not.
TEST(SizeMoveWatch, AChangeOfStateMakesARunOfTheWindowManagers)
{
    QWidget window;
    Show(window);
    SizeMoveWatch watch(&window);
    QSignalSpy started(&watch, &SizeMoveWatch::started);
    std::vector<bool> changingAsSettled;
    QObject::connect(&watch, &SizeMoveWatch::settled, [&] { changingAsSettled.push_back(watch.StateChanging()); });

    window.setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(watch.StateChanging());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.IsActive(); }, 2000));
    EXPECT_FALSE(watch.StateChanging());

    window.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.IsActive(); }, 2000));
    window.resize(320, 200);
    EXPECT_FALSE(watch.StateChanging());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.IsActive(); }, 2000));
    EXPECT_EQ(changingAsSettled, (std::vector<bool>{true, true, false}));
}

TEST(SizeMoveWatch, AQuietWindowNeverSettles)
{
    QWidget window;
    SizeMoveWatch watch(&window);
    QSignalSpy settled(&watch, &SizeMoveWatch::settled);
    QTest::qWait(2 * SizeMoveWatch::kSettleMilliseconds);
    EXPECT_EQ(settled.count(), 0);
    EXPECT_FALSE(watch.IsActive());
}

} // namespace size_move_watch_test
