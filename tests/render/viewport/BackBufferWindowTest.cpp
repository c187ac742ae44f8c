// The back buffer the view draws through: scrolling shown pixels with the
// area waiting for paint, putting white or pixels in now, the wait cursor,
// having a viewport draw exactly the waiting region, and what a viewport put
// at another place leaves waiting.
#include "render/BackBufferWindow.h"
#include "geodata/series/SourceMap.h"
#include "render/BaseQuillonViewPort.h"
#include "render/QuillonViewPort.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>

namespace back_buffer_window_test {

namespace {

// Every pixel a colour of its own position.
QImage Numbered(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, 7));
    return image;
}

// Records the draws it is asked for and paints the area black.
class RecordingViewport : public CBaseQuillonViewPort {
public:
    RecordingViewport() : CBaseQuillonViewPort(nullptr, nullptr) {}
    void Draw(QPainter* dc, int, int left, int top, int right, int bottom) override
    {
        update = QRect(left, top, right - left, bottom - top);
        clip = dc->clipRegion();
        dc->fillRect(QRect(0, 0, 1000, 1000), Qt::black);
        ++draws;
    }
    QRect update;
    QRegion clip;
    int draws = 0;
};

} // namespace

TEST(BackBufferWindow, ANewBufferIsWhiteAndWaitsWhole)
{
    tarnwick::BackBufferWindow window(QSize(40, 30));
    EXPECT_EQ(window.GetImage().format(), QImage::Format_RGB32);
    EXPECT_EQ(window.GetImage().pixel(39, 29), qRgb(255, 255, 255));
    EXPECT_EQ(window.GetInvalidRegion(), QRegion(0, 0, 40, 30));
    EXPECT_EQ(window.GetClientRect(), QRect(0, 0, 40, 30));
}

TEST(BackBufferWindow, ScrollingMovesPixelsAndTheWaitingAreaAndGivesTheUncoveredPart)
{
    const QSize size(50, 40);
    struct Case {
        int dx;
        int dy;
    };
    for (const Case& c : {Case{5, -3}, Case{-7, 4}, Case{0, 9}, Case{-12, 0}, Case{60, 0}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        tarnwick::BackBufferWindow window(size);
        window.PutPixels(Numbered(size), QPoint(0, 0), QRect(0, 0, 50, 40), true);
        window.Invalidate(QRect(10, 10, 4, 4));
        const QRegion uncovered = window.ScrollPixels(c.dx, c.dy);
        const QRect client(0, 0, 50, 40);
        EXPECT_EQ(uncovered, QRegion(client) - QRegion(client.translated(c.dx, c.dy) & client));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) {
                const QPoint from(x - c.dx, y - c.dy);
                if (client.contains(from)) {
                    ASSERT_EQ(window.GetImage().pixel(x, y), qRgb(from.x(), from.y(), 7)) << x << "," << y;
                }
            }
        EXPECT_EQ(window.GetInvalidRegion(), QRegion(QRect(10 + c.dx, 10 + c.dy, 4, 4)) & client);
    }
}

TEST(BackBufferWindow, WhiteAndPixelsGoInNowEitherWaitingOrPainted)
{
    tarnwick::BackBufferWindow window(QSize(30, 20));
    window.Validate(window.GetClientRect());
    window.PutPixels(Numbered(QSize(10, 10)), QPoint(5, 5), QRect(5, 5, 10, 10), false);
    EXPECT_EQ(window.GetImage().pixel(7, 8), qRgb(2, 3, 7));
    EXPECT_EQ(window.GetInvalidRegion(), QRegion(5, 5, 10, 10));
    window.FillWhite(QRect(0, 0, 8, 8), true);
    EXPECT_EQ(window.GetImage().pixel(7, 7), qRgb(255, 255, 255));
    EXPECT_EQ(window.GetInvalidRegion(), QRegion(5, 5, 10, 10) - QRegion(0, 0, 8, 8));
    window.FillWhite(QRect(20, 0, 50, 5), false); // clipped to the client area
    EXPECT_TRUE(window.GetInvalidRegion().contains(QRect(20, 0, 10, 5)));
    EXPECT_FALSE(window.GetInvalidRegion().intersects(QRect(30, 0, 40, 5)));
}

TEST(BackBufferWindow, RedrawHasTheViewportDrawOnlyTheWaitingRegion)
{
    tarnwick::BackBufferWindow window(QSize(60, 40));
    window.Validate(window.GetClientRect());
    QRegion changed;
    window.SetChangeHandler([&](const QRegion& region) { changed += region; });
    RecordingViewport viewport;
    window.Redraw(viewport);
    EXPECT_EQ(viewport.draws, 0); // nothing waits

    window.Invalidate(QRect(5, 6, 10, 4));
    window.Invalidate(QRect(30, 20, 5, 5));
    window.Redraw(viewport);
    EXPECT_EQ(viewport.draws, 1);
    EXPECT_EQ(viewport.update, QRect(5, 6, 30, 19));
    EXPECT_EQ(viewport.clip, QRegion(5, 6, 10, 4) + QRegion(30, 20, 5, 5));
    EXPECT_TRUE(window.GetInvalidRegion().isEmpty());
    EXPECT_EQ(window.GetImage().pixel(6, 7), qRgb(0, 0, 0));
    EXPECT_EQ(window.GetImage().pixel(20, 10), qRgb(255, 255, 255)); // outside the clip
    EXPECT_TRUE(changed.contains(QRect(30, 20, 5, 5)));
}

// The window's picture shows the ground of one place: a viewport put at
// another (centred, zoomed, resized, its corner set) leaves the whole window
// waiting for paint, as a full repaint would draw it; one that scrolls moves
// the pixels and leaves only what it uncovered; one that stays leaves nothing.
TEST(BackBufferWindow, AViewportPutElsewhereLeavesTheWholeWindowWaiting)
{
    CSourceMap series;
    series.sProjection = "NZTM";
    series.iSegmentPixelWidth = series.iSegmentPixelHeight = 400;
    series.iSegmentGroundWidth = series.iSegmentGroundHeight = 1000;
    series.iNorthOrigin = 5500000;
    series.iEastOrigin = 1700000;
    tarnwick::BackBufferWindow window(QSize(61, 41));
    CQuillonViewPort viewport(&series, &window);
    viewport.SetViewRect(window.GetClientRect());
    viewport.SetZoom(3, false);
    viewport.SetCenter(5510000, 1710000);
    const QRegion whole(window.GetClientRect());
    const struct Step {
        const char* name;
        std::function<void()> run;
        QRegion waiting;
    } steps[] = {
        {"centred where it is", [&] { viewport.SetCenter(5510000, 1710000); }, QRegion()},
        {"centred elsewhere", [&] { viewport.SetCenter(5510000, 1710100); }, whole},
        {"scrolled", [&] { viewport.Scroll(5, 0); }, QRegion(0, 0, 5, 41)},
        {"zoomed", [&] { viewport.SetZoom(4, false); }, whole},
        {"zoomed to the same step", [&] { viewport.SetZoom(4, false); }, QRegion()},
        {"given the same size", [&] { viewport.SetViewRect(window.GetClientRect()); }, QRegion()},
        {"given another size", [&] { viewport.SetViewRect(QRect(0, 0, 60, 40)); }, whole},
        {"its corner set", [&] { viewport.SetTopLeft(5511000.0, 1709000.0); }, whole},
    };
    for (const Step& step : steps) {
        window.Validate(whole);
        step.run();
        EXPECT_EQ(window.GetInvalidRegion(), step.waiting) << step.name;
    }
}

TEST(BackBufferWindow, TheWaitCursorNestsAndCountsItsShowings)
{
    tarnwick::BackBufferWindow window(QSize(10, 10));
    window.BeginWaitCursor();
    window.BeginWaitCursor();
    window.EndWaitCursor();
    EXPECT_TRUE(window.IsWaitCursorShown());
    window.EndWaitCursor();
    window.EndWaitCursor(); // one too many is ignored
    EXPECT_FALSE(window.IsWaitCursorShown());
    window.BeginWaitCursor();
    window.EndWaitCursor();
    EXPECT_EQ(window.GetWaitCursorShows(), 2);
}

} // namespace back_buffer_window_test
