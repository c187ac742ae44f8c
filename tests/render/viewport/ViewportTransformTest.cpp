// The base viewport's geometry: zoom levels and percentages, ground/screen
// transforms in both directions at every zoom, the centre kept by zooming,
// resizing and giving it back, detail levels of packed series, and the small
// helpers of the print code.
#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/SourceMap.h"
#include "render/BaseQuillonViewPort.h"
#include "render/QuillonViewPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace viewport_transform_test {

namespace {

// A series of 400-pixel segments of 1000 m in NZTM, described in place.
std::unique_ptr<CSourceMap> Series(int scale = 50000, bool packed = false)
{
    // 400 pixels for every 1000 m gives 0.4 pixels a metre at 100 %, and a scale of 0.4 × the zoom
    // factor at other levels.
    auto series = std::make_unique<CSourceMap>();
    series->sProjection = "NZTM";
    series->fScale = scale;
    series->bPacked = packed;
    series->iSegmentPixelWidth = series->iSegmentPixelHeight = 400;
    series->iSegmentGroundWidth = series->iSegmentGroundHeight = 1000;
    series->iGridSpacingX = series->iGridSpacingY = 1000;
    series->fScaleFactor = 1.0;
    series->iNorthOrigin = 5500000;
    series->iEastOrigin = 1700000;
    return series;
}

// Counts the cache clearings a zoom change makes.
class CountingViewport : public CBaseQuillonViewPort {
public:
    using CBaseQuillonViewPort::CBaseQuillonViewPort;
    // Overridden to count calls instead of clearing, so the tests can see how often a zoom change
    // clears the cache.
    void ClearCache() override { ++clears; }
    int clears = 0;
};

int Trunc(double value)
{
    // Truncates toward zero, as the viewport's transforms do, so -1.2 becomes -1 rather than -2.
    return static_cast<int>(std::trunc(value));
}

} // namespace

TEST(ViewportZoom, FactorsAndPercentsOfEveryLevel)
{
    struct Case {
        int level;
        double factor;
        double percent;
    };
    const Case cases[] = {{-5, 0.02, 2},  {-4, 0.05, 5},   {-3, 0.1, 10},   {-2, 0.15, 15},   {-1, 0.2, 20},
                          {0, 1.0 / 3, 100.0 / 3},         {1, 0.5, 50},    {2, 0.75, 75},    {3, 1, 100},
                          {4, 1.5, 150},  {5, 2, 200},     {6, 3, 300},     {7, 4, 400},      {8, 6, 600},
                          {9, 8, 800},    {10, 12, 1200}};
    auto series = Series();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        CBaseQuillonViewPort viewport(series.get(), nullptr);
        viewport.SetViewRect(QRect(0, 0, 800, 600));
        viewport.SetZoom(c.level, false);
        EXPECT_EQ(CBaseQuillonViewPort::GetZoomFactor(c.level), c.factor);
        EXPECT_EQ(viewport.GetZoomPercentShown(), c.percent);
        // The scale is 400 / 1000 times the level's factor; level 2 gives 0.4 × 0.75 = 0.3.
        EXPECT_EQ(viewport.GetXScale(), 400.0 / 1000 * c.factor);
        EXPECT_EQ(viewport.GetYScale(), 400.0 / 1000 * c.factor);
        EXPECT_EQ(viewport.GetZoomFactor(), c.factor);
    }
    // Level 0 shows the third exactly as a double, not 100 times the factor.
    EXPECT_EQ(CBaseQuillonViewPort::GetZoomPercent(0), 33.333333333333336);
    // Levels outside -5 to 10 give a factor of 1.0 from the static lookup.
    EXPECT_EQ(CBaseQuillonViewPort::GetZoomFactor(11), 1.0);
    EXPECT_EQ(CBaseQuillonViewPort::GetZoomFactor(-6), 1.0);
}

TEST(ViewportZoom, AnUnknownLevelKeepsScalesButStillClearsTheCache)
{
    auto series = Series();
    CountingViewport viewport(series.get(), nullptr);
    viewport.SetViewRect(QRect(0, 0, 800, 600));
    viewport.SetZoom(2, false);
    ASSERT_EQ(viewport.clears, 1);
    // Level 11 is not in the table, so the scales stay at level 2's 0.3, yet the cache is still
    // cleared, making two clears in all.
    viewport.SetZoom(11, false);
    EXPECT_EQ(viewport.clears, 2);
    EXPECT_EQ(viewport.GetXScale(), 0.4 * 0.75);
    EXPECT_EQ(viewport.GetZoomPercentShown(), 75);
}

// On maps an even and an odd number of pixels wide and high, at every zoom
// level: the centre given is the centre got, to the metre, and giving it back
// moves nothing; a zoom step keeps the centre, to the fraction of a metre a
// scroll left, so that stepping back shows the same ground; a new size keeps
// it too.
TEST(ViewportZoom, TheCentreSurvivesGetAndSetZoomStepsAndResizes)
{
    auto series = Series();
    // One size has even sides and one odd, so halving the view in metres works both with and
    // without a half pixel.
    for (QSize size : {QSize(1000, 776), QSize(1001, 777)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        CQuillonViewPort viewport(series.get(), nullptr);
        viewport.SetViewRect(QRect(QPoint(0, 0), size));
        for (int level = CBaseQuillonViewPort::kMinZoomLevel; level <= CBaseQuillonViewPort::kMaxZoomLevel;
             ++level) {
            SCOPED_TRACE(level);
            viewport.SetZoom(level, false);
            viewport.SetCenter(5512345, 1712345);
            EXPECT_EQ(viewport.GetCenter(), (CGroundPoint{5512345, 1712345}));
            const double top = viewport.GetTopNorthing();
            const double left = viewport.GetLeftEasting();
            const CGroundPoint centre = viewport.GetCenter();
            // Giving back the centre that was read must leave the corner exactly where it was,
            // with no drift from rounding.
            viewport.SetCenter(centre.north, centre.east);
            EXPECT_EQ(viewport.GetTopNorthing(), top);
            EXPECT_EQ(viewport.GetLeftEasting(), left);
        }

        // 7 pixels at 75 %: 23.33 m, a centre between whole metres.
        viewport.SetZoom(2, false);
        viewport.SetCenter(5512345, 1712345);
        viewport.Scroll(7, -7);
        const CGroundPoint scrolled = viewport.GetCenter();
        EXPECT_EQ(scrolled, (CGroundPoint{5512345 - 23, 1712345 - 23}));
        const double top = viewport.GetTopNorthing();
        const double left = viewport.GetLeftEasting();
        // The view is zoomed out step by step to the lowest level and then back in to level 2.
        // Every step must keep the centre, and the corner must come back exactly.
        for (int level = 1; level >= CBaseQuillonViewPort::kMinZoomLevel; --level) {
            viewport.SetZoom(level, false);
            EXPECT_EQ(viewport.GetCenter(), scrolled) << "out to " << level;
        }
        for (int level = CBaseQuillonViewPort::kMinZoomLevel + 1; level <= 2; ++level) {
            viewport.SetZoom(level, false);
            EXPECT_EQ(viewport.GetCenter(), scrolled) << "in to " << level;
        }
        EXPECT_EQ(viewport.GetTopNorthing(), top);
        EXPECT_EQ(viewport.GetLeftEasting(), left);

        // Resizing to two other sizes and then back to the first must keep the centre and, at the
        // end, the corner.
        for (QSize other : {QSize(1280, 800), QSize(641, 479), size}) {
            viewport.SetViewRect(QRect(QPoint(0, 0), other));
            EXPECT_EQ(viewport.GetCenter(), scrolled) << other.width() << " x " << other.height();
        }
        EXPECT_EQ(viewport.GetTopNorthing(), top);
        EXPECT_EQ(viewport.GetLeftEasting(), left);

        // Keeping the origin keeps the top-left corner instead.
        viewport.SetZoom(5, true);
        EXPECT_EQ(viewport.GetTopNorthing(), top);
        EXPECT_EQ(viewport.GetLeftEasting(), left);
    }
}

TEST(ViewportZoom, PackedSeriesDetailLevelsFollowTheScale)
{
    // 1:50000: d = 12500, 25000, 50000, 150000, 250000 and 333333.
    const std::pair<int, int> atLevels[] = {{7, 4}, {5, 3}, {3, 2}, {0, 1}, {-1, 1}, {-2, 0}};
    auto packed = Series(50000, true);
    for (auto [level, detail] : atLevels) {
        CBaseQuillonViewPort viewport(packed.get(), nullptr);
        viewport.SetZoom(level, false);
        EXPECT_EQ(viewport.GetDetailLevel(), detail) << "level " << level;
    }
    // Each boundary from both sides, at 100 % where d is the scale itself.
    const std::pair<int, int> boundaries[] = {{250001, 0}, {250000, 1}, {150000, 1}, {149999, 2},
                                              {33333, 2},  {33332, 3},  {16666, 3},  {16665, 4}};
    for (auto [scale, detail] : boundaries) {
        auto series = Series(scale, true);
        CBaseQuillonViewPort viewport(series.get(), nullptr);
        viewport.SetZoom(3, false);
        EXPECT_EQ(viewport.GetDetailLevel(), detail) << "1:" << scale;
    }
    // Other series keep theirs.
    auto folder = Series();
    CBaseQuillonViewPort viewport(folder.get(), nullptr);
    // A series that is not packed keeps the detail level that was set, whatever the zoom.
    viewport.SetDetailLevel(3);
    viewport.SetZoom(-5, false);
    EXPECT_EQ(viewport.GetDetailLevel(), 3);
}

TEST(ViewportTransforms, BothDirectionsFollowTheFormulasAtEveryZoom)
{
    auto series = Series();
    const QRect view(10, 20, 640, 480);
    // The points include the view's four corner pixels, its middle, and two points outside the
    // view, one negative and one beyond the far edge.
    const QPoint points[] = {{10, 20}, {649, 20}, {10, 499}, {649, 499}, {330, 260}, {-300, -200}, {2000, 1500}};
    for (int level = CBaseQuillonViewPort::kMinZoomLevel; level <= CBaseQuillonViewPort::kMaxZoomLevel; ++level) {
        CBaseQuillonViewPort viewport(series.get(), nullptr);
        viewport.SetViewRect(view);
        viewport.SetZoom(level, false);
        viewport.SetCenter(5512345, 1712345);
        const double xs = viewport.GetXScale();
        const double ys = viewport.GetYScale();
        const double left = viewport.GetLeftEasting();
        const double top = viewport.GetTopNorthing();
        // At level 3 (0.4): 640 / 0.4 / 2 = 800 m, so the left edge is at 1711545. Likewise 480 /
        // 0.4 / 2 = 600 m puts the top at 5512945.
        ASSERT_EQ(left, 1712345 - (640 / xs) * 0.5);
        ASSERT_EQ(top, (480 / ys) * 0.5 + 5512345);
        for (const QPoint& p : points) {
            SCOPED_TRACE(testing::Message() << "level " << level << " at " << p.x() << "," << p.y());
            const CGroundPoint ground = viewport.ScreenToGround(p.x(), p.y());
            // The view's origin (10, 20) is subtracted before scaling, and the result is truncated
            // toward zero.
            EXPECT_EQ(ground.east, Trunc((p.x() - 10) / xs + left));
            EXPECT_EQ(ground.north, Trunc(top - (p.y() - 20) / ys));
            const QPoint back = viewport.GroundToScreen(ground.north, ground.east);
            EXPECT_EQ(back.x(), Trunc((ground.east - left) * xs + 10));
            EXPECT_EQ(back.y(), Trunc((top - ground.north) * ys + 20));
            // Whole metres lose up to a metre's pixels on the way.
            EXPECT_LE(std::abs(back.x() - p.x()), std::ceil(xs) + 1);
            EXPECT_LE(std::abs(back.y() - p.y()), std::ceil(ys) + 1);
            // Ground to screen and back: within one pixel's ground size and a metre.
            const CGroundPoint again = viewport.ScreenToGround(back.x(), back.y());
            EXPECT_LE(std::abs(again.east - ground.east), 1 / xs + 1);
            EXPECT_LE(std::abs(again.north - ground.north), 1 / ys + 1);
            // The (easting, northing) forms give the same pixel.
            EXPECT_EQ(viewport.GroundXYToScreen(ground.east, ground.north), back);
            EXPECT_EQ(viewport.ProjectToScreen(ground.north, ground.east), back);
        }
    }
}

TEST(ViewportTransforms, PixelsTruncateTowardZeroLeftOfAndAboveTheView)
{
    auto series = Series();
    CBaseQuillonViewPort viewport(series.get(), nullptr);
    viewport.SetViewRect(QRect(0, 0, 100, 100));
    viewport.SetScales(0.4, 0.4);
    viewport.SetTopLeft(5500000.0, 1700000.0);
    // -0.4 and -0.8 pixels become 0; -1.2 becomes -1.
    EXPECT_EQ(viewport.GroundToScreen(5500001, 1699999), QPoint(0, 0));
    EXPECT_EQ(viewport.GroundToScreen(5500002, 1699998), QPoint(0, 0));
    EXPECT_EQ(viewport.GroundToScreen(5500003, 1699997), QPoint(-1, -1));
    // Screen to ground truncates toward zero too (no rounding).
    EXPECT_EQ(viewport.ScreenToGround(1, 1).east, 1700002);
    EXPECT_EQ(viewport.ScreenToGround(1, 1).north, 5499997);
}

TEST(ViewportTransforms, RectanglesAndPointListsGoThroughTheSameTransform)
{
    auto series = Series();
    CBaseQuillonViewPort viewport(series.get(), nullptr);
    viewport.SetViewRect(QRect(5, 7, 300, 200));
    viewport.SetZoom(4, false);
    viewport.SetCenter(5505000, 1705000);
    CMapRect ground;
    QRect view = viewport.GetViewRect();
    viewport.ScreenRectToGround(&view, &ground);
    const CGroundPoint topLeft = viewport.ScreenToGround(5, 7);
    const CGroundPoint bottomRight = viewport.ScreenToGround(305, 207);
    EXPECT_EQ(ground.left, topLeft.east);
    EXPECT_EQ(ground.top, topLeft.north);
    EXPECT_EQ(ground.right, bottomRight.east);
    EXPECT_EQ(ground.bottom, bottomRight.north);

    QRect screen;
    viewport.GroundRectToScreen(&ground, &screen);
    const QPoint corner1 = viewport.GroundToScreen(ground.top, ground.left);
    const QPoint corner2 = viewport.GroundToScreen(ground.bottom, ground.right);
    EXPECT_EQ(screen.topLeft(), corner1);
    // Left plus width reaches the bottom-right corner's pixel exactly, so the far edge is one past
    // the last column.
    EXPECT_EQ(screen.left() + screen.width(), corner2.x());
    EXPECT_EQ(screen.top() + screen.height(), corner2.y());
    QRect bounds;
    viewport.BoundsToScreen(&ground, &bounds);
    EXPECT_EQ(bounds, screen);

    // The pairs are laid out easting first and then northing, which is why the check passes index
    // 2i + 1 as the northing.
    const int32_t pairs[] = {1705000, 5505000, 1704000, 5506000, 1700000, 5500000};
    QPoint converted[3];
    viewport.PointsToScreen(pairs, 3, converted);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(converted[i], viewport.GroundToScreen(pairs[2 * i + 1], pairs[2 * i]));

    // The view's ground rectangle holds its edges.
    EXPECT_TRUE(viewport.IsGroundPointInView(ground.top, ground.left));
    EXPECT_TRUE(viewport.IsGroundPointInView(ground.bottom, ground.right));
    // One metre beyond either edge of the ground rectangle is outside the view.
    EXPECT_FALSE(viewport.IsGroundPointInView(ground.top + 1, ground.left));
    EXPECT_FALSE(viewport.IsGroundPointInView(ground.bottom, ground.right + 1));
}

TEST(ViewportPosition, CentreOriginAndGridSnapping)
{
    auto series = Series();
    CBaseQuillonViewPort viewport(series.get(), nullptr);
    viewport.SetViewRect(QRect(0, 0, 801, 601));
    viewport.SetScales(0.3, 0.7);
    viewport.SetTopLeft(5510000.6, 1700000.4);
    // The middle of the view, to the nearest metre: 801 / 0.3 / 2 = 1335 and
    // 601 / 0.7 / 2 = 429.29 metres from the corner.
    EXPECT_EQ(viewport.GetCenter(), (CGroundPoint{5509571, 1701335}));
    // 601 / 0.7 = 858.57: the bottom edge 5510000.6 - 858.57 = 5509142.03, rounded.
    EXPECT_EQ(viewport.GetOrigin(), (CGroundPoint{5510001 - 859, 1700000}));
    const CGeoPoint centre = viewport.GetCenterPoint();
    // The grid kind is checked against a fixed value; the northing must equal the centre's.
    EXPECT_EQ(centre.gridKind, 2);
    EXPECT_EQ(centre.north, 5509571);

    CQuillonOptions options;
    viewport.SetOptions(&options);
    // With a 1000 m grid, 5512499 snaps down to 5512000 and 1712500, a half, snaps up to 1713000.
    EXPECT_EQ(viewport.SnapToGrid({5512499, 1712500}), (CGroundPoint{5512000, 1713000}));
    options.DontAlignPrintoutOnGrid = true;
    EXPECT_EQ(viewport.SnapToGrid({5512499, 1712500}), (CGroundPoint{5512499, 1712500}));
    options.DontAlignPrintoutOnGrid = false;
    // A grid spacing of zero turns snapping off.
    series->iGridSpacingX = series->iGridSpacingY = 0;
    EXPECT_EQ(viewport.SnapToGrid({5512499, 1712500}), (CGroundPoint{5512499, 1712500}));
}

TEST(ViewportPosition, ZoomTextAndLabelFontHeight)
{
    auto series = Series(30000);
    CBaseQuillonViewPort viewport(series.get(), nullptr);
    viewport.SetZoom(0, false);
    // 33.33 % is shown as a whole number, 33%.
    EXPECT_EQ(viewport.FormatZoomPercent(), "33%");
    viewport.SetZoom(10, false);
    EXPECT_EQ(viewport.FormatZoomPercent(), "1200%");
    viewport.SetZoomPercent(75);
    EXPECT_EQ(viewport.FormatZoomPercent(), "75%");
    EXPECT_EQ(viewport.GetZoomFactor(), 0.75);

    CUserFeature feature;
    feature.SetFontSize(120);
    viewport.SetScales(0.4, 0.4);
    // int(120 x 0.4 + 0.5) = 48; 48 x 30000 / 50000 = 28.8, truncated.
    EXPECT_EQ(viewport.GetFeatureFontHeight(&feature), -28);
    // The viewport reads fScale through its series at each call, so the same feature becomes 48 ×
    // 250000 / 50000 = 240.
    series->fScale = 250000;
    EXPECT_EQ(viewport.GetFeatureFontHeight(&feature), -240);
}

} // namespace viewport_transform_test
