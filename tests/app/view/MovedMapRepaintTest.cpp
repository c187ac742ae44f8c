// A map moved by a drag of the mouse or a notch of the wheel shows what a
// repaint of the same view shows, pixel for pixel, the user features' lines,
// symbols and labels included, on a raster series and on the packed vector
// series: no feature is drawn again over the picture the move shifted.
#include "SampleFeatureWorld.h"

#include "render/BaseQuillonViewPort.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <optional>

namespace moved_map_repaint_test {

using namespace sampletest;

namespace {

int DifferingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

class MovedMapRepaint : public SampleFeatures {
protected:
    // A drag of 300 x 200 pixels with the left button, in ten steps, the
    // window painted after each as it would be on screen.
    void Drag()
    {
        const QPoint from(View().width() / 2 - 150, View().height() / 2 - 100);
        QTest::mousePress(&View(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            const QPoint at = from + QPoint(30 * i, 20 * i);
            QMouseEvent move(QEvent::MouseMove, at, View().mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(&View(), &move);
            View().repaint();
        }
        QTest::mouseRelease(&View(), Qt::LeftButton, {}, from + QPoint(300, 200));
    }
    // One notch of the wheel away from the user.
    void Wheel()
    {
        const QPointF at(View().width() / 2.0, View().height() / 2.0);
        QWheelEvent event(at, View().mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&View(), &event);
    }
};

} // namespace

TEST_F(MovedMapRepaint, ADraggedOrWheeledMapIsWhatARepaintOfItShows)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const struct Case {
        const char* name;
        const char* series;
        int step;
        std::function<void()> move;
        QPoint pixels; // how far the map moves
    } cases[] = {
        {"1:1,000,000 at 200 %, a drag", kRaster1M, 5, [this] { Drag(); }, {300, 200}},
        {"1:1,000,000 at 200 %, the wheel", kRaster1M, 5, [this] { Wheel(); }, {0, 120 * View().height() / 720}},
        {"vector at 100 %, a drag", kPacked, 3, [this] { Drag(); }, {300, 200}},
        {"vector at 100 %, the wheel", kPacked, 3, [this] { Wheel(); }, {0, 120 * View().height() / 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowSeries(c.series);
        ASSERT_FALSE(HasFatalFailure());
        ZoomTo(c.step);
        CentreOn(kChristchurch);
        const QImage before = Grab(View());
        const CBaseQuillonViewPort& port = *View().GetViewPort();
        const double left = port.GetLeftEasting();
        const double top = port.GetTopNorthing();

        c.move();
        const QImage moved = Grab(View());
        EXPECT_NEAR(left - port.GetLeftEasting(), c.pixels.x() / port.GetXScale(), 1e-6) << "the map did not follow";
        EXPECT_NEAR(port.GetTopNorthing() - top, c.pixels.y() / port.GetYScale(), 1e-6) << "the map did not follow";
        ASSERT_NE(moved, before);

        // View › Zoom at the step shown: the same place drawn anew.
        const double movedLeft = port.GetLeftEasting();
        const double movedTop = port.GetTopNorthing();
        ZoomTo(c.step);
        ASSERT_EQ(View().GetViewPort()->GetLeftEasting(), movedLeft);
        ASSERT_EQ(View().GetViewPort()->GetTopNorthing(), movedTop);
        const QImage repainted = Grab(View());
        ASSERT_EQ(moved.size(), repainted.size());
        const std::optional<QPoint> first = FirstDifference(moved, repainted);
        EXPECT_FALSE(first) << DifferingPixels(moved, repainted) << " pixels differ, the first at " << first->x()
                            << "," << first->y();
    }
}

} // namespace moved_map_repaint_test
