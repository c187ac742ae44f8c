// The latitudes and longitudes a ground rectangle covers, also where it
// reaches past its grid's extent or across the 180th meridian, and whether
// two such boxes meet.
#include "geodata/geometry/GridRectBounds.h"

#include "geodata/coords/Projections.h"

#include <gtest/gtest.h>

namespace grid_rect_bounds_test {

using tarnwick::LatLonBoundsMeet;
using tarnwick::LatLonBoundsOfGridRect;

namespace {

// A box in degrees: west, east, north, south.
struct Degrees {
    double west;
    double east;
    double north;
    double south;
};

int Semicircles(double degrees)
{
    return static_cast<int>(degrees * tarnwick::kSemicirclesPerDegree);
}

CGeoPath::LatLonBounds Box(const Degrees& d)
{
    CGeoPath::LatLonBounds box;
    box.minLongitude = Semicircles(d.west);
    box.maxLongitude = Semicircles(d.east);
    box.maxLatitude = Semicircles(d.north);
    box.minLatitude = Semicircles(d.south);
    return box;
}

void ExpectBox(const std::optional<CGeoPath::LatLonBounds>& box, const Degrees& expected, double tolerance)
{
    ASSERT_TRUE(box);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(box->minLongitude), expected.west, tolerance);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(box->maxLongitude), expected.east, tolerance);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(box->maxLatitude), expected.north, tolerance);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(box->minLatitude), expected.south, tolerance);
}

} // namespace

TEST(GridRectBounds, ASmallRectangleSpansItsCorners)
{
    // 20 km square west of Christchurch, its corners from PROJ:
    //   printf "5190000 1560000\n5190000 1580000\n5170000 1560000\n5170000 1580000\n" |
    //   cs2cs -f "%.6f" EPSG:2193 EPSG:4167
    //   -43.441832 172.505697 / -43.442633 172.752845 / -43.621910 172.504224 / -43.622716 172.752108
    const CMapRect rect{1560000, 5190000, 1580000, 5170000, csNZTM};
    ExpectBox(LatLonBoundsOfGridRect(rect, csNZTM), {172.504224, 172.752845, -43.441832, -43.622716}, 1e-6);
}

// A view far out reaching past the grid on every side has the box of the
// whole grid: its east side lies past 180 degrees, and its south side is the
// southern edge's bow at the central meridian, south of both bottom corners.
TEST(GridRectBounds, ARectangleBeyondTheGridHasTheBoxOfTheGridsExtent)
{
    // The extent's corners and the middle of its bottom edge, from PROJ:
    //   printf "6280000 883000\n6280000 2524000\n4510000 883000\n4510000 2524000\n4510000 1600000\n" |
    //   cs2cs -f "%.6f" EPSG:2193 EPSG:4167
    //   -33.379845 165.300633 / -33.223029 -177.103451 / -49.141891 163.162132 / -48.868217 -174.385954
    //   -49.562596 173.000000
    const Degrees extent{163.162132, -174.385954, -33.223029, -49.562596};
    // Points along the bottom edge lie at most 13 km from the meridian: the
    // bow there is below a metre, 1e-5 degrees.
    ExpectBox(LatLonBoundsOfGridRect({0, 7000000, 3000000, 4000000, csNZTM}, csNZTM), extent, 1e-5);
    // Only the top-left corner outside: the box of the view cut to the
    // extent's west and north edges, from PROJ:
    //   printf "6280000 883000\n6280000 2400000\n4600000 883000\n4600000 2400000\n4600000 1600000\n" |
    //   cs2cs -f "%.6f" EPSG:2193 EPSG:4167
    //   -33.379845 165.300633 / -33.321560 -178.417610 / -48.343981 163.318144 / -48.244942 -176.216914
    //   -48.753013 173.000000
    // The outline's points nearest the meridian lie 6 km from it: a bow of a
    // few metres, within 1e-4 degrees.
    ExpectBox(LatLonBoundsOfGridRect({800000, 6400000, 2400000, 4600000, csNZTM}, csNZTM),
              {163.318144, -176.216914, -33.321560, -48.753013}, 1e-4);
}

TEST(GridRectBounds, NothingWhereNoPartOfTheRectangleHasAPosition)
{
    EXPECT_FALSE(LatLonBoundsOfGridRect({100, 2100, 2100, 100, 0}, csNZTM));
    EXPECT_FALSE(LatLonBoundsOfGridRect({1560000, 5190000, 1580000, 5170000, 0}, csNone));
    // The Chatham Islands grid has no extent: a point far out has no position
    // on the globe and is passed over, the rest of the outline counts.
    EXPECT_TRUE(LatLonBoundsOfGridRect({3400000, 5200000, 3600000, 5000000, 0}, csCITM));
}

TEST(GridRectBounds, BoxesMeetTheShorterWayRound)
{
    const Degrees mainland{166.0, 178.5, -34.0, -47.5};
    const Degrees acrossTheMeridian{165.0, -176.0, -33.0, -49.0};
    const struct Case {
        const char* name;
        Degrees view;
        Degrees feature;
        bool meet;
    } cases[] = {
        {"inside", mainland, {172.5, 172.6, -43.5, -43.6}, true},
        {"touching the east side", mainland, {178.5, 178.6, -40.0, -40.1}, true},
        {"east of it", mainland, {178.6, 178.7, -40.0, -40.1}, false},
        {"north of it", mainland, {170.0, 171.0, -33.0, -33.5}, false},
        {"the Chathams past the meridian", acrossTheMeridian, {-176.8, -176.3, -43.7, -44.1}, true},
        {"Christchurch, west of the meridian", acrossTheMeridian, {172.5, 172.6, -43.5, -43.6}, true},
        {"a track across the meridian", mainland, {179.5, -179.5, -40.0, -40.1}, false},
        {"that track in a view across it", acrossTheMeridian, {179.5, -179.5, -40.0, -40.1}, true},
        {"Tonga, north of the view", acrossTheMeridian, {-175.3, -175.1, -21.0, -21.2}, false},
        {"Europe, on the far side", acrossTheMeridian, {5.0, 10.0, -43.0, -44.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LatLonBoundsMeet(Box(c.view), Box(c.feature)), c.meet);
        EXPECT_EQ(LatLonBoundsMeet(Box(c.feature), Box(c.view)), c.meet);
    }
}

} // namespace grid_rect_bounds_test
