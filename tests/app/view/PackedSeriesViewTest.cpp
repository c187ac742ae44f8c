// A series packed into one file is shown by the vector viewport: the map is
// drawn, a scroll lays the whole view out again, and switching to a folder
// series and back changes the viewport with the series.
#include "ViewFixture.h"

#include "app/commands/CommandTable.h"
#include "render/QuillonViewPort.h"
#include "render/VectorMapViewPort.h"
#include "support/PackedSeriesWriter.h"
#include "support/SampleVectorSegment.h"
#include "support/VectorSegmentWriter.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace packed_series_view_test {

using tarnwick::kFirstMapCommand;

namespace {

constexpr int kPackedRows = 3;
constexpr int kPackedColumns = 4;
// The series' origin lies 10 segments north and west of its segments, so that
// every tile of the view has positive offsets.
constexpr int kOriginSegments = 10;

SeriesRow PackedRow()
{
    SeriesRow row = FixtureSeriesRows()[kTopo1k];
    row.sSeriesName = "Vector";
    row.sSeriesID = "VECTOR";
    row.sSeriesPath = "Vector.sqlite";
    row.sClass = "Topo";
    row.bDigital = true;
    row.fNorthOrigin = kViewNorthOrigin + kOriginSegments * 1000;
    row.fEastOrigin = kViewEastOrigin - kOriginSegments * 1000;
    return row;
}

// Segments of 1 km with contours, roads, rivers and areas, into the program
// folder, where the series is found as the secondary maps folder.
void WritePackedSeries(const std::string& folder)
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
            shape.names = 6;
            shape.seed = static_cast<uint32_t>(200 + 10 * r + c);
            writer.Add(kSegmentPixels * (r + kOriginSegments), kSegmentPixels * (c + kOriginSegments),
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

} // namespace packed_series_view_test
