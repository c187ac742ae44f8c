// The 3D view's GL widget on a real X display (Xvfb, Mesa's llvmpipe over
// GLX; the offscreen platform has no GL widgets, so these skip there): its
// context, the terrain and the grey around it on screen, the synchronous
// frame outside a paint, the copy of the frame, and a context made anew
// reported as the lost device. Registered as the test view_3d_widget.
#include "app/view/3DViewWidget.h"
#include "render/3d/3DScene.h"
#include "render/3d/TerrainTestSupport.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

namespace view3d_widget_test {

using namespace terrain_test;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

int Distance(QRgb pixel, QColor colour)
{
    return std::max({std::abs(qRed(pixel) - colour.red()), std::abs(qGreen(pixel) - colour.green()),
                     std::abs(qBlue(pixel) - colour.blue())});
}

class View3DWidget : public TerrainSeries {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "GL widgets need a display: run as the test view_3d_widget";
        TerrainSeries::SetUp();
        MakeSeries(3, 3, 1000, 5, [](int row, int column) {
            return SegmentSpec{QColor(60 + 60 * column, 60 + 60 * row, 100), nullptr, {}};
        });
        viewport = MakeViewport(QSize(kWidth, kHeight));
        window = std::make_unique<QWidget>();
        window->resize(kWidth, kHeight);
        widget = new C3DViewWidget(window.get());
        widget->setGeometry(0, 0, kWidth, kHeight);
        widget->SetViewport(viewport.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        if (widget)
            widget->SetViewport(nullptr);
        window.reset();
        viewport.reset();
        TerrainSeries::TearDown();
    }

    std::unique_ptr<C3DQuillonViewPort> viewport;
    std::unique_ptr<QWidget> window;
    C3DViewWidget* widget = nullptr;
};

TEST_F(View3DWidget, HasTheContextItAskedForAndLeavesInputToTheView)
{
    EXPECT_EQ(viewport->GetDevice(), widget);
    widget->RepaintNow();
    ASSERT_TRUE(widget->context());
    const QSurfaceFormat format = widget->context()->format();
    EXPECT_GE(format.majorVersion() * 10 + format.minorVersion(), 21);
    EXPECT_GE(format.depthBufferSize(), 24);
    EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(widget->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(widget->GetRenderer());
}

TEST_F(View3DWidget, DrawsTheTerrainWithGreyAround)
{
    EXPECT_EQ(widget->RepaintNow(), C3DQuillonViewPort::kNoScene);
    EXPECT_LE(Distance(widget->GrabFrame().pixel(kWidth / 2, kHeight / 2), QColor(200, 200, 200)), 0);
    const CGroundPoint target = SegmentCentre(1, 1);
    const float pitch = 1.56f;
    ShowScene(*viewport, target, 0, 6000, {0.0f, std::sin(pitch), -std::cos(pitch)});
    EXPECT_EQ(widget->RepaintNow(), C3DQuillonViewPort::kFrameDrawn);
    const QImage frame = widget->GrabFrame();
    ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const CGroundPoint centre = SegmentCentre(row, column);
            const QPoint at = viewport->ProjectToScreen(centre.north, centre.east);
            if (QRect(2, 2, kWidth - 4, kHeight - 4).contains(at)) {
                EXPECT_LE(Distance(frame.pixel(at), QColor(60 + 60 * column, 60 + 60 * row, 100)), 8)
                    << row << "," << column;
            }
        }
    // Beyond the series' 3 km: the grey background.
    const QPoint corner = viewport->ProjectToScreen(target.north + 1600, target.east - 1600);
    if (QRect(0, 0, kWidth, kHeight).contains(corner)) {
        EXPECT_LE(Distance(frame.pixel(corner), QColor(200, 200, 200)), 2);
    }
    EXPECT_LE(Distance(frame.pixel(2, 2), QColor(200, 200, 200)), 2);

    // The frame copied out bottom-up.
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 4);
    ASSERT_TRUE(viewport->CopyFrameToBitmap(buffer.data(), QRect(0, 0, kWidth, kHeight)));
    QRgb bottomLeft;
    std::memcpy(&bottomLeft, buffer.data(), 4);
    EXPECT_EQ(bottomLeft | 0xFF000000u, frame.pixel(0, kHeight - 1) | 0xFF000000u);
}

TEST_F(View3DWidget, ANewContextIsReportedAsTheLostDevice)
{
    ShowScene(*viewport, SegmentCentre(1, 1), 0, 3000, DefaultEyeVector());
    EXPECT_EQ(widget->RepaintNow(), C3DQuillonViewPort::kFrameDrawn);
    QSignalSpy failed(widget, &C3DViewWidget::frameFailed);
    // Moving the widget into another window makes its context anew.
    QWidget other;
    other.resize(kWidth, kHeight);
    widget->setParent(&other);
    widget->setGeometry(0, 0, kWidth, kHeight);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    widget->show();
    // The first frame on the new context reports it, whether the window's
    // exposure painted it or this call does.
    widget->RepaintNow();
    ASSERT_GE(failed.count(), 1);
    EXPECT_EQ(failed.first().first().toInt(), C3DQuillonViewPort::kDeviceLost);
    // The view's reset: the surface again, and frames as before.
    widget->SetViewport(viewport.get());
    EXPECT_EQ(widget->RepaintNow(), C3DQuillonViewPort::kFrameDrawn);
    widget->SetViewport(nullptr);
    widget->setParent(window.get());
    widget = nullptr; // goes with its window
}

} // namespace

} // namespace view3d_widget_test
