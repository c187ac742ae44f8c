// A series packed into one file is shown by the vector viewport: the map is
// drawn, a scroll lays the whole view out again, switching to a folder series
// and back changes the viewport with the series, and what lies outside the
// series' segments is white wherever the view is centred.
#include "ViewFixture.h"

#include "app/commands/CommandTable.h"
#include "render/QuillonViewPort.h"
#include "render/VectorMapViewPort.h"
#include "support/PackedSeriesWriter.h"
#include "support/SampleVectorSegment.h"
#include "support/VectorSegmentWriter.h"

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace packed_series_view_test {

using tarnwick::kFirstMapCommand;

namespace {

constexpr int kPackedRows = 3;
constexpr int kPackedColumns = 4;

// The packed series' layout: segments of 1 km whatever their pixel size.
struct PackedLayout {
    // The series' origin lies this many segments north and west of its
    // segments: with 10 every tile of the view has positive offsets.
    int originSegments = 10;
    int segmentPixels = kSegmentPixels;
    int names = 6;
};

SeriesRow PackedRow(const PackedLayout& layout = {})
{
    SeriesRow row = FixtureSeriesRows()[kTopo1k];
    row.sSeriesName = "Vector";
    row.sSeriesID = "VECTOR";
    row.sSeriesPath = "Vector.sqlite";
    row.sClass = "Topo";
    row.bDigital = true;
    row.fPixelsPerSegment = layout.segmentPixels;
    row.fResolution = 1000.0 / layout.segmentPixels;
    row.fNorthOrigin = kViewNorthOrigin + layout.originSegments * 1000;
    row.fEastOrigin = kViewEastOrigin - layout.originSegments * 1000;
    return row;
}

// Segments with contours, roads, rivers, areas and names, into the program
// folder, where the series is found as the secondary maps folder.
void WritePackedSeries(const std::string& folder, const PackedLayout& layout = {})
{
    PackedSeriesWriter writer(folder + "/Vector.sqlite");
    writer.Begin();
    for (int r = 0; r < kPackedRows; ++r)
        for (int c = 0; c < kPackedColumns; ++c) {
            SampleSegmentShape shape;
            shape.left = kViewEastOrigin + 1000 * c;
            shape.bottom = kViewNorthOrigin - 1000 * (r + 1);
            shape.size = 1000;
            shape.contours = 4;
            shape.contourPoints = 20;
            shape.roads = 1;
            shape.rivers = 2;
            shape.areas = 3;
            shape.names = layout.names;
            shape.seed = static_cast<uint32_t>(200 + 10 * r + c);
            writer.Add(layout.segmentPixels * (r + layout.originSegments),
                       layout.segmentPixels * (c + layout.originSegments),
                       VectorSegmentFileBytes(VectorBodyBytes(SampleVectorFeatures(shape), 1)));
        }
    writer.Commit();
}

QImage Grab(CQuillonView& view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int NonWhite(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return count;
}

// The ground rectangles of the segments the packed file holds, read by a
// connection of the test's own: each "FileName" of table "Maps" is the row
// and column offsets (six digits each), whole multiples of the segment's
// pixel size counted from the series' north-west origin.
std::vector<CMapRect> CoverageOfPackedFile(const std::string& path, const SeriesRow& row)
{
    std::vector<CMapRect> segments;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT FileName FROM Maps", -1, &select, nullptr), SQLITE_OK);
    const int pixels = static_cast<int>(row.fPixelsPerSegment);
    const int ground = static_cast<int>(row.fResolution * row.fPixelsPerSegment + 0.5);
    while (select && sqlite3_step(select) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const int left = static_cast<int>(row.fEastOrigin) + std::stoi(name.substr(6)) / pixels * ground;
        const int top = static_cast<int>(row.fNorthOrigin) - std::stoi(name.substr(0, 6)) / pixels * ground;
        segments.push_back({left, top, left + ground, top - ground, 0});
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return segments;
}

// How far the ground point lies outside every rectangle, in metres along the
// farther axis (0 inside one).
double MetresOutside(const std::vector<CMapRect>& rects, double north, double east)
{
    double nearest = 1e12;
    for (const CMapRect& r : rects) {
        const double dx = std::max({r.left - east, east - r.right, 0.0});
        const double dy = std::max({north - r.top, r.bottom - north, 0.0});
        nearest = std::min(nearest, std::max(dx, dy));
    }
    return nearest;
}

} // namespace

TEST(PackedSeriesView, VectorViewportDrawsScrollsAndGivesWayToAFolderSeries)
{
    ViewWorld world(ChangedTables([](ViewWorld::Tables& tables) {
        tables.series = {FixtureSeriesRows()[kTopo1k], PackedRow()};
    }));
    WritePackedSeries(world.ProgramFolder());
    StoreRecords({{"QuillonView", TextBlock({{"CurrentMap", "Vector"}})}});
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(view.IsMapLoaded());
    ASSERT_EQ(view.GetCurrentMap(), "Vector");
    ASSERT_NE(dynamic_cast<CVectorMapViewPort*>(view.GetViewPort()), nullptr);
    view.MoveMarker(0, 0);
    EXPECT_GT(NonWhite(Grab(view)), view.width() * view.height() / 20);

    // After a key the whole view is laid out again: as a fresh draw of the place.
    QTest::keyClick(&view, Qt::Key_Left);
    const QImage scrolled = Grab(view);
    view.SetZoom(view.GetZoomIndex());
    const QImage fresh = Grab(view);
    int differing = 0;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            differing += scrolled.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(differing, 0);

    world.Frame().GetRouter()->Execute(kFirstMapCommand);
    WaitUntil([&] { return view.GetViewPort() && !view.GetViewPort()->GetViewRect().isEmpty(); });
    EXPECT_EQ(view.GetCurrentMap(), "Topo 1km");
    EXPECT_NE(dynamic_cast<CQuillonViewPort*>(view.GetViewPort()), nullptr);
    world.Frame().GetRouter()->Execute(kFirstMapCommand + 1);
    WaitUntil([&] { return view.GetViewPort() && !view.GetViewPort()->GetViewRect().isEmpty(); });
    EXPECT_EQ(view.GetCurrentMap(), "Vector");
    EXPECT_NE(dynamic_cast<CVectorMapViewPort*>(view.GetViewPort()), nullptr);
}

// The series' origin at its first segment, as the sample series has it; the
// view at the series' smallest zoom (10 %: a 1 km segment of 400 pixels is
// 40), where its west and north edges lie inside the view. Two centres 700 m
// and 1300 m apart (whole pixels, not whole segments) show the same ground
// alike, and only the ground of the file's own segments is anything but white.
TEST(PackedSeriesView, AtTheSmallestZoomOnlyTheSeriesSegmentsAreDrawnWhateverTheCentre)
{
    const PackedLayout layout{0, 400, 0};
    SeriesRow row = PackedRow(layout);
    row.iMinScale = 10;
    ViewWorld world(ChangedTables([&](ViewWorld::Tables& tables) { tables.series = {row}; }));
    WritePackedSeries(world.ProgramFolder(), layout);
    const std::vector<CMapRect> coverage = CoverageOfPackedFile(world.ProgramFolder() + "/Vector.sqlite", row);
    ASSERT_EQ(coverage.size(), static_cast<size_t>(kPackedRows * kPackedColumns));
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_NE(dynamic_cast<CVectorMapViewPort*>(view.GetViewPort()), nullptr);
    // "-" until Zoom out is greyed.
    tarnwick::CommandRouter& router = *world.Frame().GetRouter();
    QAction* zoomOut = router.GetAction(tarnwick::ID_ZOOM_OUT);
    ASSERT_NE(zoomOut, nullptr);
    for (router.UpdateAction(zoomOut); zoomOut->isEnabled(); router.UpdateAction(zoomOut))
        zoomOut->trigger();
    ASSERT_DOUBLE_EQ(view.GetViewPort()->GetZoomPercentShown(), 10.0);

    const CGroundPoint centres[] = {{kViewNorthOrigin - 1500, kViewEastOrigin + 1500},
                                    {kViewNorthOrigin - 2800, kViewEastOrigin + 2200}};
    QImage shown[2];
    QPoint originOnScreen[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        view.GoToPosition(centres[i].north, centres[i].east, true);
        view.MoveMarker(0, 0);
        shown[i] = Grab(view);
        const CBaseQuillonViewPort& viewport = *view.GetViewPort();
        originOnScreen[i] = viewport.GroundToScreen(kViewNorthOrigin, kViewEastOrigin);
        // Each pixel's ground from its north-west corner to its centre.
        const double metresPerPixel = 1.0 / viewport.GetXScale();
        std::vector<double> east(static_cast<size_t>(shown[i].width()));
        for (int x = 0; x < shown[i].width(); ++x)
            east[static_cast<size_t>(x)] = viewport.ScreenToGround(x, 0).east + metresPerPixel / 2;
        int outside = 0;
        int drawn = 0;
        for (int y = 0; y < shown[i].height(); ++y) {
            const double north = viewport.ScreenToGround(0, y).north - metresPerPixel / 2;
            const auto* line = reinterpret_cast<const QRgb*>(shown[i].constScanLine(y));
            for (int x = 0; x < shown[i].width(); ++x) {
                const double beyond = MetresOutside(coverage, north, east[static_cast<size_t>(x)]);
                const bool white = (line[x] & 0xFFFFFF) == 0xFFFFFF;
                if (beyond > metresPerPixel && !white && ++outside <= 3)
                    ADD_FAILURE() << "ink at " << x << "," << y << ", " << beyond << " m outside the segments";
                drawn += beyond == 0 && !white;
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(drawn, static_cast<int>(coverage.size()) * 100);
    }
    // The same ground in both, pixel for pixel: 700 m and 1300 m at 25 m a pixel.
    const QPoint shift = originOnScreen[1] - originOnScreen[0];
    ASSERT_EQ(shift, QPoint(-28, -52));
    int differing = 0;
    for (int y = 0; y < shown[0].height(); ++y)
        for (int x = 0; x < shown[0].width(); ++x) {
            const QPoint there = QPoint(x, y) + shift;
            if (shown[1].rect().contains(there) && shown[0].pixel(x, y) != shown[1].pixel(there) && ++differing <= 3)
                ADD_FAILURE() << "differs at " << x << "," << y;
        }
    EXPECT_EQ(differing, 0);
}

} // namespace packed_series_view_test
