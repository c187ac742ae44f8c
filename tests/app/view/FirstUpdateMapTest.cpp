// The first update's choice of map, zoom step and centre, with the records
// kept between runs: a first start, a remembered map gone, a map never shown,
// a saved centre in a missing segment, hidden series, series of one class,
// damaged and missing table files, no series.
#include "ViewFixture.h"

#include "app/shell/QuillonDoc.h"
#include "geodata/coords/Projections.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"

#include <QAction>
#include <QMenu>

#include <filesystem>
#include <gtest/gtest.h>

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// Latitude and longitude (degrees) of NZTM ground points of the fixture, from
// PROJ:  echo "1745500 5454500" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167
//   segment (5, 5) of the 1 km series, centre E 1745500 N 5454500: 174.814... -41.034...
struct Place {
    CGroundPoint ground;
};

CGroundPoint CentreOf(CQuillonView& view)
{
    return view.GetCentre();
}

// Metres between two ground points, at most, along both axes.
bool Near(CGroundPoint a, CGroundPoint b, int metres)
{
    return std::abs(a.north - b.north) <= metres && std::abs(a.east - b.east) <= metres;
}

std::string Describe(CGroundPoint point)
{
    return "N" + std::to_string(point.north) + " E" + std::to_string(point.east);
}

// The ground point of a latitude and longitude on the NZTM grid.
CGroundPoint Grid(double latitude, double longitude)
{
    int lat = 0;
    int lon = 0;
    DegreesToSemicircles(latitude, longitude, &lat, &lon);
    CGeoPoint point(lat, lon, 0, 0);
    point.EnsureGrid(2);
    return {point.north, point.east};
}

QStringList MapMenuItems(CMainFrame& frame)
{
    QStringList items;
    for (QAction* action : frame.GetRouter()->FindMenu("Map")->actions())
        items << action->text();
    return items;
}

} // namespace

TEST(FirstUpdateMap, FirstStartShowsTheFirstAvailableSeriesAtItsSampleCentre)
{
    ViewWorld world;
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(view.IsMapLoaded());
    EXPECT_EQ(view.GetCurrentMap(), "Topo 1km");
    EXPECT_EQ(view.GetZoomIndex(), 3);
    EXPECT_EQ(view.GetViewPort()->GetZoomPercentShown(), 100.0);
    EXPECT_EQ(view.GetViewPort()->GetViewRect(), view.rect());
    CSourceMap* series = view.GetCurrentSourceMap();
    EXPECT_TRUE(Near(CentreOf(view), series->GetSampleSegmentCentre(), 10))
        << Describe(CentreOf(view)) << " " << Describe(series->GetSampleSegmentCentre()) << " " << view.width() << "x" << view.height();
    EXPECT_EQ(view.GetBackHistory().GetCount(), 1);
    EXPECT_TRUE(view.GetForwardHistory().IsEmpty());
    EXPECT_EQ(view.GetBackHistory().GetGridKind(), 2);
    EXPECT_FALSE(view.IsInitialising());
    // The hidden series is not offered; the one whose folder is missing neither.
    EXPECT_EQ(MapMenuItems(world.Frame()),
              (QStringList{"Topo 1km", "Topo 500m", "Aerial", "Android maps", "1:50,000 [Garmin]"}));
}
