// The geographic point: grid cache, measures and texts.
#include "geodata/geometry/GeoPoint.h"
#include "geodata/coords/Projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace geo_point_test {

namespace {

int Semicircles(double degrees)
{
    return static_cast<int>(degrees * tarnwick::kSemicirclesPerDegree);
}

CGeoPoint PointAt(double latitude, double longitude, int altitude = 0, double time = 0)
{
    return CGeoPoint(Semicircles(latitude), Semicircles(longitude), altitude, time);
}

TEST(GeoPoint, EnsureGridConvertsOnceAndCaches)
{
    CGeoPoint point = PointAt(-41, 173);
    ASSERT_TRUE(point.EnsureGrid(csNZTM));
    EXPECT_EQ(point.east, 1600000);
    EXPECT_EQ(point.north, 5461243);
    EXPECT_EQ(point.gridKind, csNZTM);
    // A cached kind is answered without converting again.
    point.north = 1;
    EXPECT_TRUE(point.EnsureGrid(csNZTM));
    EXPECT_EQ(point.north, 1);
    EXPECT_TRUE(point.EnsureGrid(csNone));
    EXPECT_EQ(point.gridKind, 0);
    EXPECT_EQ(point.north, 0);
    EXPECT_FALSE(point.EnsureGrid(9));
    EXPECT_FALSE(point.EnsureGrid(csNZGD2000));
}

TEST(GeoPoint, EnsureGridOutsideTheGridLeavesThePointUnchanged)
{
    // Rarotonga, in the Cook Islands.
    CGeoPoint point = PointAt(-21.2, -159.8, 12, 40000.5);
    ASSERT_TRUE(point.EnsureGrid(csUTM4));
    // cs2cs +proj=longlat +ellps=GRS80 +to +proj=utm +zone=4 +south +ellps=GRS80: 416966.204 7655507.915
    EXPECT_EQ(point.east, 416966);
    EXPECT_EQ(point.north, 7655508);
    const CGeoPoint before = point;
    for (int kind : {csNZMG, csNZTM, csCITM}) {
        EXPECT_FALSE(point.EnsureGrid(kind)) << kind;
        EXPECT_EQ(point.north, before.north);
        EXPECT_EQ(point.east, before.east);
        EXPECT_EQ(point.gridKind, csUTM4);
    }
}

TEST(GeoPoint, SetFromGrid)
{
    CGeoPoint point;
    ASSERT_TRUE(point.SetFromGrid(1600000, 5461243, 250, 45000.25, csNZTM));
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(point.latitude), -41, 1e-5);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(point.longitude), 173, 1e-5);
    EXPECT_EQ(point.altitude, 250);
    EXPECT_EQ(point.time, 45000.25);
    EXPECT_EQ(point.gridKind, csNZTM);

    // Outside the NZTM box: refused, the position stays; altitude and time are taken.
    const CGeoPoint before = point;
    EXPECT_FALSE(point.SetFromGrid(100, 100, 7, 1.5, csNZTM));
    EXPECT_EQ(point.latitude, before.latitude);
    EXPECT_EQ(point.longitude, before.longitude);
    EXPECT_EQ(point.north, before.north);
    EXPECT_EQ(point.gridKind, csNZTM);
    EXPECT_EQ(point.altitude, 7);
    EXPECT_EQ(point.time, 1.5);
    EXPECT_FALSE(point.SetFromGrid(2500000, 6000000, 0, 0, csNZGD2000));
    EXPECT_FALSE(point.SetFromGrid(2500000, 6000000, 0, 0, csNone));
    EXPECT_EQ(point.latitude, before.latitude);

    // Every grid kind round-trips a point of its own area to the metre.
    const struct {
        double lat, lon;
        int kind;
    } cases[] = {{-41, 173, csNZMG}, {-45.9, 170.5, csNZTM}, {-21.2, -159.8, csUTM4}, {-43.95, -176.55, csCITM}};
    for (const auto& c : cases) {
        CGeoPoint a = PointAt(c.lat, c.lon);
        ASSERT_TRUE(a.EnsureGrid(c.kind)) << c.kind;
        CGeoPoint b;
        ASSERT_TRUE(b.SetFromGrid(a.east, a.north, 0, 0, c.kind)) << c.kind;
        EXPECT_LT(a.DistanceTo(b), 1.0) << c.kind;
    }
}

TEST(GeoPoint, SetMidpoint)
{
    CGeoPoint a;
    CGeoPoint b;
    ASSERT_TRUE(a.SetFromGrid(1600000, 5461243, 100, 40000, csNZTM));
    ASSERT_TRUE(b.SetFromGrid(1600101, 5461343, 201, 40001, csNZTM));
    CGeoPoint mid;
    ASSERT_TRUE(mid.SetMidpoint(a, b));
    EXPECT_EQ(mid.east, 1600050);
    EXPECT_EQ(mid.north, 5461293);
    EXPECT_EQ(mid.altitude, 150);
    EXPECT_EQ(mid.time, 40000.5);
}

TEST(GeoPoint, DistancesAreChordsAndSquaredGridDistances)
{
    const CGeoPoint a = PointAt(-41, 173);
    const CGeoPoint b = PointAt(-40, 173);
    // 2 * 6378135 * sin(0.5 degrees) = 111318.043; the semicircles' truncation adds 2 mm.
    EXPECT_NEAR(a.DistanceTo(b), 111318.05, 0.01);
    EXPECT_DOUBLE_EQ(a.SquaredChordTo(b), b.SquaredChordTo(a));
    EXPECT_EQ(a.DistanceTo(a), 0);

    CGeoPoint p;
    CGeoPoint q;
    EXPECT_EQ(p.SquaredGridDistanceChecked(q), std::numeric_limits<int64_t>::max());
    ASSERT_TRUE(p.SetFromGrid(1100000, 4600000, 0, 0, csNZTM));
    ASSERT_TRUE(q.SetFromGrid(2100000, 6200000, 0, 0, csNZTM));
    // Squares far beyond 32 bits.
    EXPECT_EQ(p.SquaredGridDistance(q), 1000000LL * 1000000 + 1600000LL * 1600000);
    EXPECT_EQ(p.SquaredGridDistanceChecked(q), p.SquaredGridDistance(q));
    EXPECT_EQ(CGeoPoint().SquaredGridDistanceChecked(q), std::numeric_limits<int64_t>::max());
}

TEST(GeoPoint, BearingTo)
{
    CGeoPoint point;
    point.north = 5000;
    point.east = 3000;
    const double pi = 3.14159265358979;
    const struct {
        int north, east;
        double bearing;
    } cases[] = {
        {6000, 3000, pi / 2}, {4000, 3000, -pi / 2}, {5000, 2000, pi}, {5000, 4000, 0},
        {6000, 4000, pi / 4}, {4000, 2000, -3 * pi / 4}, {5000, 3000, pi / 2},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(point.BearingTo(c.north, c.east), c.bearing, 1e-12) << c.north << ", " << c.east;
    }
}

TEST(GeoPoint, FormatGridRef)
{
    CGeoPoint point;
    EXPECT_EQ(point.FormatGridRef(), "");
    point.gridKind = csNZTM;
    point.east = 1600000;
    point.north = 5461243;
    EXPECT_EQ(point.FormatGridRef(), "NZTM E1600000 N5461243");
    point.gridKind = csUTM4;
    point.east = 412345;
    point.north = 7650000;
    EXPECT_EQ(point.FormatGridRef(), "UTM4 E0412345 N7650000");
    point.gridKind = csCITM;
    point.east = 3500000;
    point.north = 4800000;
    EXPECT_EQ(point.FormatGridRef(), "CITM E3500000 N4800000");
}

TEST(GeoPoint, FormatCoordinates)
{
    CGeoPoint point = PointAt(-41.5, 174.25);
    ASSERT_TRUE(point.EnsureGrid(csNZTM));
    EXPECT_EQ(point.FormatCoordinates(0), "NZGD2000 E174\u00b015.000' S41\u00b030.000'");
    EXPECT_EQ(point.FormatCoordinates(1), "NZGD2000 E174.25000\u00b0 S41.50000\u00b0");
    EXPECT_EQ(point.FormatCoordinates(2), "NZGD2000 ");

    const CGeoPoint westNorth = PointAt(21.25, -159.5);
    EXPECT_EQ(westNorth.FormatCoordinates(1), "WGS84 W159.50000\u00b0 N21.25000\u00b0");

    // A minute count that rounds to 60 carries into the degree.
    const CGeoPoint carry = PointAt(-41.999999, 174.9999995);
    EXPECT_EQ(carry.FormatCoordinates(0), "WGS84 E175\u00b00.000' S42\u00b00.000'");

    // On NZMG the text is on NZGD49, some seconds of arc from the NZGD2000 position.
    CGeoPoint old = PointAt(-41, 173);
    ASSERT_TRUE(old.EnsureGrid(csNZMG));
    const CStringX text = old.FormatCoordinates(0);
    EXPECT_EQ(text.Left(7), "NZGD49 ");
    EXPECT_NE(text.Mid(7), PointAt(-41, 173).FormatCoordinates(0).Mid(6));
}

TEST(GeoPoint, FormatLatLonFieldsAndByKind)
{
    CGeoPoint point = PointAt(-41.5, 174.25);
    CStringX first("x");
    CStringX second("y");
    point.FormatLatLonFields(false, first, second, 0);
    EXPECT_EQ(first, "E174 15.000");
    EXPECT_EQ(second, "S41 30.000");
    point.FormatLatLonFields(false, first, second, 1);
    EXPECT_EQ(first, "E174.25000");
    EXPECT_EQ(second, "S41.50000");
    point.FormatLatLonFields(false, first, second, 5); // unknown format: unchanged
    EXPECT_EQ(first, "E174.25000");

    // South of the shift grid the NZGD49 change fails and both texts are emptied.
    const CGeoPoint south = PointAt(-48.5, 170);
    south.FormatLatLonFields(true, first, second, 0);
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");

    point.FormatByKind(csNZTM, first, second, 0);
    EXPECT_EQ(point.gridKind, csNZTM);
    EXPECT_EQ(first, CStringX(point.east));
    EXPECT_EQ(second, CStringX(point.north));
    point.FormatByKind(csNZGD2000, first, second, 1);
    EXPECT_EQ(first, "E174.25000");
    point.FormatByKind(csNZGD49, first, second, 1);
    EXPECT_EQ(first.Left(5), "E174.");
    EXPECT_NE(first, "E174.25000");
    first = "keep";
    point.FormatByKind(csUTM4, first, second, 0); // outside the Cook Islands grid
    point.FormatByKind(0, first, second, 0);
    point.FormatByKind(8, first, second, 0);
    EXPECT_EQ(first, "keep");
}

TEST(GeoPoint, IsInSystemArea)
{
    EXPECT_TRUE(IsInSystemArea(PointAt(-41, 173), csNZTM));
    EXPECT_FALSE(IsInSystemArea(PointAt(-20, -161.001), csUTM4));
    EXPECT_TRUE(IsInSystemArea(PointAt(-20, -160.9), csUTM4));
    EXPECT_TRUE(IsInSystemArea(PointAt(10, 10), csWGS84));
    EXPECT_FALSE(IsInSystemArea(PointAt(-41, 173), 0));
}

} // namespace

} // namespace geo_point_test
