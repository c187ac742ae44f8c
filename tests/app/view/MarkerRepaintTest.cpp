// The marks drawn over the map leave nothing behind and come whole: what
// the window shows on the screen after a mark comes, goes or moves (the old
// picture wherever nothing was painted again, the windows over the map such
// as the distance display included) is what a full repaint shows, zoomed in
// and out.
#include "FeatureEditFixture.h"

#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace marker_repaint_test {

using namespace featuretest;
using namespace tarnwick;

namespace {

// The widget drawn whole, its child windows over it.
QImage Grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The widget's area as the screen shows it: the platform's copy of its window
// as last painted and handed over, which keeps the old picture wherever
// nothing was painted again. Unlike a list of the areas the widget itself was
// painted in, it has the child windows shown over it too, each painted on its
// own.
QImage OnScreen(QWidget& widget)
{
    const QRect area(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    return widget.screen()
        ->grabWindow(widget.window()->winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

class MarkerRepaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartWithStoredFeatures(world, {}, path));
        View().GoToPosition(kSavedPlace.north, kSavedPlace.east, true);
        View().MoveMarker(0, 0);
    }
    CQuillonView& View() { return world.View(); }
    // A right click at the point and the item (inside its sub-menu when one is named) chosen.
    void Choose(QPoint at, const QString& sub, const QString& item)
    {
        bool chosen = false;
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* found = nullptr;
            for (QAction* action : menu->actions()) {
                if (!sub.isEmpty() && action->text() == sub && action->menu())
                    for (QAction* inner : action->menu()->actions())
                        if (inner->text() == item)
                            found = inner;
                if (sub.isEmpty() && action->text() == item)
                    found = action;
            }
            if (found) {
                found->trigger();
                chosen = true;
            }
            menu->close();
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, View().mapToGlobal(at));
        QApplication::sendEvent(&View(), &click);
        ASSERT_TRUE(WaitUntil([&] { return chosen; }, 2000)) << item.toStdString();
    }
    // Measuring from the point, its start shown whole as any full repaint (a scroll) shows it.
    void MeasureFrom(QPoint at, int zoomStep)
    {
        Choose(at, {}, "Measure distance");
        View().SetZoom(zoomStep);
    }
    void LiveFixAt(QPoint at, int heading)
    {
        const CGroundPoint ground = View().GetViewPort()->ScreenToGround(at.x(), at.y());
        CGeoPoint fix;
        fix.north = ground.north;
        fix.east = ground.east;
        View().SetGpsPosition(fix, 3.0, heading);
    }

    MessageBoxRecorder boxes;
    ViewWorld world;
    std::string path;
};

} // namespace

TEST_F(MarkerRepaint, WhatTheWindowShowsAfterAMarkChangesIsAFullRepaint)
{
    const struct Case {
        const char* name;
        int zoomStep; // 0: 33 %, 30 m a pixel; 3: 100 %, 10 m a pixel
        std::function<void(QPoint)> before;
        std::function<void(QPoint)> change;
    } cases[] = {
        {"Measure distance ended by Esc, zoomed out", 0, [this](QPoint at) { MeasureFrom(at, 0); },
         [this](QPoint) { QTest::keyClick(&View(), Qt::Key_Escape); }},
        {"Measure distance ended by Esc, at 100 %", 3, [this](QPoint at) { MeasureFrom(at, 3); },
         [this](QPoint) { QTest::keyClick(&View(), Qt::Key_Escape); }},
        {"a new track's start, zoomed out", 0, [](QPoint) {},
         [this](QPoint at) { Choose(at, "New", "Track"); }},
        {"a new track's start, at 100 %", 3, [](QPoint) {},
         [this](QPoint at) { Choose(at, "New", "Track"); }},
        {"the heading arrow of a live fix moving on", 3,
         [this](QPoint at) { LiveFixAt(at, 0); },
         [this](QPoint at) { LiveFixAt(at + QPoint(-200, -100), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().SetZoom(c.zoomStep);
        const QPoint at(View().width() / 2 + 17, View().height() / 2 + 11);
        c.before(at);
        ASSERT_FALSE(HasFatalFailure());
        QCoreApplication::processEvents();
        const QImage old = Grab(View());

        c.change(at);
        ASSERT_FALSE(HasFatalFailure());
        QTest::qWait(50);
        const QImage shown = OnScreen(View());

        View().SetZoom(c.zoomStep); // the whole window drawn again
        const QImage full = Grab(View());
        ASSERT_NE(old.pixel(at), full.pixel(at)) << "a mark came or went at the point";
        const std::optional<QPoint> difference = FirstDifference(shown, full);
        EXPECT_FALSE(difference) << "first at " << difference->x() << "," << difference->y() << " (the mark at "
                                 << at.x() << "," << at.y() << ")";

        View().OnStopCurrentOperation();
        View().SetGpsPosition(CGeoPoint(), 0.0, -1);
        QCoreApplication::processEvents();
    }
}

} // namespace marker_repaint_test
