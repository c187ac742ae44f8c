// Point paths on real NZTM positions: storage, stream files, distances,
// thinning, resampling, time, speed, altitude, bounds and area.
#include "geodata/geometry/GeoPath.h"

#include "foundation/ByteStream.h"
#include "geodata/coords/Projections.h"
#include "support/RawGridPath.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace geo_path_test {

namespace {

constexpr int kBaseEast = 1600000;
constexpr int kBaseNorth = 5400000;
constexpr double kOneHour = 1.0 / 24;

using Offset = GridOffset;

// A path on NZTM near Nelson, built from offsets in metres from one origin.
CGeoPath MakePath(const std::vector<Offset>& offsets)
{
    CGeoPath path(csNZTM);
    for (const Offset& o : offsets) {
        CGeoPoint point;
        EXPECT_TRUE(point.SetFromGrid(kBaseEast + o.east, kBaseNorth + o.north, o.altitude, o.time, csNZTM));
        path.AddPointInKind(point);
    }
    return path;
}

std::vector<Offset> Line(int count, int stepEast, int stepNorth)
{
    std::vector<Offset> offsets;
    for (int i = 0; i < count; ++i) {
        offsets.push_back({i * stepEast, i * stepNorth});
    }
    return offsets;
}

// A wandering noisy track: mostly straight legs with GPS-like jitter.
std::vector<Offset> Wander(int count, unsigned seed, double jitter)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, jitter);
    std::uniform_real_distribution<double> turn(-0.6, 0.6);
    std::vector<Offset> offsets;
    double e = 0, n = 0, heading = 0.3;
    for (int i = 0; i < count; ++i) {
        if (i % 40 == 0) {
            heading += turn(random);
        }
        e += 5 * std::cos(heading);
        n += 5 * std::sin(heading);
        offsets.push_back({static_cast<int>(e + noise(random)), static_cast<int>(n + noise(random)), i % 50, 40000 + i / 86400.0});
    }
    return offsets;
}

std::vector<CGroundPoint> Grid(const CGeoPath& path)
{
    std::vector<CGroundPoint> points;
    for (const CGeoPoint& p : path.GetPoints()) {
        points.push_back({p.north, p.east});
    }
    return points;
}

TEST(GeoPath, AppendsConvertOrDropAndGrowInSteps)
{
    CGeoPath path(csNZTM);
    CGeoPoint inside(static_cast<int>(-41 * tarnwick::kSemicirclesPerDegree), static_cast<int>(173 * tarnwick::kSemicirclesPerDegree), 5, 0);
    CGeoPoint cook(static_cast<int>(-21.2 * tarnwick::kSemicirclesPerDegree), static_cast<int>(-159.8 * tarnwick::kSemicirclesPerDegree), 0, 0);
    EXPECT_TRUE(path.AddPointInKind(inside));
    EXPECT_EQ(inside.gridKind, csNZTM);
    EXPECT_FALSE(path.AddPointInKind(cook));
    ASSERT_EQ(path.GetCount(), 1);
    EXPECT_EQ(path.GetAt(0).north, 5461243);
    EXPECT_GE(path.GetPoints().capacity(), 128u);

    EXPECT_EQ(path.PopBack().north, 5461243);
    EXPECT_EQ(path.PopBack().latitude, 0); // empty: a zero point, nothing removed
    EXPECT_THROW(path.RemovePointAt(0), std::out_of_range);
    EXPECT_THROW(path.GetAt(-1), std::out_of_range);

    CGeoPath other = MakePath({{0, 0}, {10, 0}, {20, 0}});
    path.Append(other);
    path.Append(other);
    EXPECT_EQ(path.GetCount(), 6);
    EXPECT_EQ(path.RemovePointAt(1).east, kBaseEast + 10);
    EXPECT_EQ(path.GetCount(), 5);
    path.Reverse();
    EXPECT_EQ(path.GetAt(0).east, kBaseEast + 20);
    EXPECT_EQ(path.GetAt(4).east, kBaseEast);

    // A kind change stops at the first point the new grid cannot hold.
    CGeoPath mixed(csNZTM);
    mixed.GetPoints().push_back(path.GetAt(0));
    mixed.GetPoints().push_back(cook);
    EXPECT_FALSE(mixed.SetGridKind(csNZMG));
    EXPECT_EQ(mixed.GetGridKind(), csNZTM);
    EXPECT_EQ(mixed.GetAt(0).gridKind, csNZMG);
    EXPECT_TRUE(path.SetGridKind(csNZMG));
    EXPECT_EQ(path.GetGridKind(), csNZMG);
}

TEST(GeoPath, StreamFileRoundTrip)
{
    TempFolder folder;
    const CGeoPath path = MakePath({{0, 0, 12, 45000.5}, {100, 50, -3, 45000.75}, {250, -40, 1500, 0}});
    CByteStream out;
    path.Write(out);
    EXPECT_EQ(out.GetSize(), 4 + 3 * 20);
    ASSERT_TRUE(out.SaveToFile(folder.File("path.bin")));

    CByteStream in;
    in.LoadFromFile(folder.File("path.bin"));
    CGeoPath read(csNZTM);
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(read.GetGridKind(), 0);
    ASSERT_EQ(read.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.GetAt(i).latitude, path.GetAt(i).latitude);
        EXPECT_EQ(read.GetAt(i).longitude, path.GetAt(i).longitude);
        EXPECT_EQ(read.GetAt(i).altitude, path.GetAt(i).altitude);
        EXPECT_EQ(read.GetAt(i).time, path.GetAt(i).time);
        EXPECT_EQ(read.GetAt(i).gridKind, 0);
        EXPECT_EQ(read.GetAt(i).north, 0);
    }
    EXPECT_EQ(in.GetRemaining(), 0);
    EXPECT_TRUE(read.Read(in)); // at the end: nothing read
    EXPECT_TRUE(read.IsEmpty());
}

TEST(GeoPath, DamagedStreamsGiveAnEmptyPath)
{
    CByteStream good;
    MakePath({{0, 0}, {10, 0}}).Write(good);
    const std::string bytes(reinterpret_cast<const char*>(good.GetData()), static_cast<size_t>(good.GetSize()));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated point", bytes.substr(0, bytes.size() - 1)},
        {"short count", bytes.substr(0, 3)},
        {"negative count", std::string("\xff\xff\xff\xff", 4) + bytes.substr(4)},
        {"huge count", std::string("\xff\xff\xff\x7f", 4) + bytes.substr(4)},
    };
    for (const auto& c : cases) {
        CByteStream stream;
        stream.Write(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        stream.SetPosition(0);
        CGeoPath path = MakePath({{0, 0}});
        EXPECT_FALSE(path.Read(stream)) << c.name;
        EXPECT_TRUE(path.IsEmpty()) << c.name;
    }
}

TEST(GeoPath, LengthsAgainstClosedForms)
{
    // Ten steps of 0.1 degree along the meridian 173: each chord is 2 R sin(0.05 degrees).
    CGeoPath meridian(csNZTM);
    for (int i = 0; i <= 10; ++i) {
        CGeoPoint point(static_cast<int>((-42 + 0.1 * i) * tarnwick::kSemicirclesPerDegree),
                        static_cast<int>(173 * tarnwick::kSemicirclesPerDegree), 0, 0);
        meridian.AddPointInKind(point);
    }
    EXPECT_NEAR(meridian.GetLength(), 10 * 2 * 6378135 * std::sin(0.05 * 3.14159265358979 / 180), 0.05);

    const CGeoPath grid = MakePath({{0, 0}, {300, 400}, {300, 1400}, {0, 1000}});
    EXPECT_DOUBLE_EQ(grid.GetGridLength(), 500 + 1000 + 500);
    // Near the central meridian the chord on the sphere and the grid agree to the
    // sphere's difference from the ellipsoid and the grid's scale factor.
    EXPECT_NEAR(grid.GetLength(), 2000, 2000 * 0.005);
    EXPECT_EQ(MakePath({{0, 0}}).GetLength(), 0);
    EXPECT_EQ(CGeoPath().GetGridLength(), 0);
    EXPECT_EQ(grid.SquaredDistanceBetween(0, 1), 250000);
}

// The squared distance from a position to segment a-b, in exact arithmetic.
double ReferenceSquaredDistance(CGroundPoint a, CGroundPoint b, double north, double east)
{
    const double sn = b.north - a.north, se = b.east - a.east;
    const double l2 = sn * sn + se * se;
    double t = l2 == 0 ? 0 : ((north - a.north) * sn + (east - a.east) * se) / l2;
    t = std::clamp(t, 0.0, 1.0);
    const double dn = a.north + t * sn - north, de = a.east + t * se - east;
    return dn * dn + de * de;
}

TEST(GeoPath, SquaredDistanceTo)
{
    EXPECT_EQ(CGeoPath().SquaredDistanceTo(0, 0), 1000000000000000LL);
    const CGeoPath single = MakePath({{0, 0}});
    EXPECT_EQ(single.SquaredDistanceTo(kBaseNorth + 30, kBaseEast + 40), 2500);

    const CGeoPath path = MakePath({{0, 0}, {1000, 0}, {1000, 1000}, {3000, 3000}, {2500, 3700}});
    const std::vector<CGroundPoint> grid = Grid(path);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> offset(-2000, 5000);
    for (int n = 0; n < 500; ++n) {
        const int north = kBaseNorth + offset(random);
        const int east = kBaseEast + offset(random);
        double expected = std::numeric_limits<double>::max();
        for (size_t i = 1; i < grid.size(); ++i) {
            expected = std::min(expected, ReferenceSquaredDistance(grid[i - 1], grid[i], north, east));
        }
        const int64_t got = path.SquaredDistanceTo(north, east);
        // The perpendicular distance is truncated to whole square metres.
        EXPECT_NEAR(static_cast<double>(got), expected, 1.0) << north << ", " << east;
        EXPECT_NEAR(path.DistanceTo(north, east), std::sqrt(static_cast<double>(got)), 1e-9);
    }
}

TEST(GeoPath, VeryLongSegmentsAreSkipped)
{
    // A 40 000 km segment (squared length above 1e15) is not measured: a position
    // beside its middle gets the distance to the nearest end point instead.
    const CGeoPath path = MakeRawPath({{0, 0}, {40000000, 0}, {40000000, 100}});
    EXPECT_EQ(path.SquaredDistanceTo(100, 20000000), 20000000LL * 20000000LL);
    // A 30 000 km one is measured.
    const CGeoPath shorter = MakeRawPath({{0, 0}, {30000000, 0}});
    EXPECT_EQ(shorter.SquaredDistanceTo(100, 15000000), 10000);
}

TEST(GeoPath, MaxDeviationAndDistanceFromLine)
{
    const CGeoPath path = MakePath({{0, 0}, {50, 30}, {100, -40}, {150, 0}, {-20, 5}, {200, 0}});
    EXPECT_EQ(path.MaxDeviation(0, 3), 1600);
    EXPECT_EQ(path.MaxDeviation(0, 1), 0);
    EXPECT_EQ(path.MaxDeviation(0, 5), 1600);
    EXPECT_EQ(path.MaxDeviation(3, 5), 170 * 170 + 5 * 5); // behind the start: distance to the start
    EXPECT_EQ(path.MaxDeviation(1, 1), 0);
    // A 100 km chord with a 30 km bulge: dot products far beyond 32 bits.
    const CGeoPath wide = MakePath({{0, 0}, {50000, 30000}, {100000, 0}});
    EXPECT_EQ(wide.MaxDeviation(0, 2), 30000LL * 30000);

    const auto [right, left] = path.MaxDistanceFromLine({kBaseNorth, kBaseEast}, {kBaseNorth, kBaseEast + 200}, 0, 5);
    EXPECT_DOUBLE_EQ(left, 900);
    EXPECT_DOUBLE_EQ(right, -1600);
    const auto [none, alsoNone] = path.MaxDistanceFromLine({kBaseNorth, kBaseEast}, {kBaseNorth, kBaseEast}, 0, 5);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(alsoNone, 0);
}

TEST(GeoPath, NearestSegmentAndNearestPoint)
{
    const CGeoPath path = MakePath({{0, 0, 100, 40000}, {100, 0, 200, 40001}, {100, 100, 300, 40002}, {100, 100, 300, 40003}});
    const struct {
        int east, north;
        CGroundPoint nearest;
        int segment;
    } cases[] = {
        {50, 20, {kBaseNorth, kBaseEast + 50}, 0},
        {-30, 10, {kBaseNorth, kBaseEast}, 0},
        {130, 40, {kBaseNorth + 40, kBaseEast + 100}, 1},
        {150, 150, {kBaseNorth + 100, kBaseEast + 100}, 2}, // point 2 begins segment 2
    };
    for (const auto& c : cases) {
        int segment = -5;
        EXPECT_EQ(path.FindNearestSegment({kBaseNorth + c.north, kBaseEast + c.east}, &segment), c.nearest) << c.east;
        EXPECT_EQ(segment, c.segment) << c.east;
    }
    int segment = 0;
    EXPECT_EQ(CGeoPath().FindNearestSegment({1, 1}, &segment), (CGroundPoint{0, 0}));
    EXPECT_EQ(segment, -1);

    double time = 0;
    int altitude = 0;
    int slope = -1;
    path.NearestPointOnPath(kBaseNorth + 10, kBaseEast + 25, &time, &altitude, &slope);
    EXPECT_DOUBLE_EQ(time, 40000.25);
    EXPECT_EQ(altitude, 125);
    EXPECT_EQ(slope, 54); // points 0 and 2: 200 m up over 141 m
    path.NearestPointOnPath(kBaseNorth + 200, kBaseEast + 100, &time, &altitude, &slope);
    EXPECT_DOUBLE_EQ(time, 40002);
    EXPECT_EQ(CGeoPath().NearestPointOnPath(0, 0, &time, &altitude, &slope), 0);
    EXPECT_EQ(slope, 0);
}

TEST(GeoPath, IntersectSegment)
{
    const CGeoPath path = MakePath({{0, 0}, {100, 0}, {100, 100}});
    const CGroundPoint p{kBaseNorth - 50, kBaseEast + 40};
    const CGroundPoint q{kBaseNorth + 50, kBaseEast + 40};
    EXPECT_EQ(path.IntersectSegment(p, q, 0, 2), (CGroundPoint{kBaseNorth, kBaseEast + 40}));
    const CGroundPoint r{kBaseNorth + 30, kBaseEast + 200};
    EXPECT_EQ(path.IntersectSegment(p, q, 1, 2), p); // parallel to the only segment: no crossing
    EXPECT_EQ(path.IntersectSegment({kBaseNorth + 30, kBaseEast}, r, 1, 2), (CGroundPoint{kBaseNorth + 30, kBaseEast + 100}));
}

TEST(GeoPath, FindRadiusCrossing)
{
    const CGeoPath path = MakePath({{0, 0}, {30, 0}, {60, 0}, {120, 0}});
    CGeoPoint crossing;
    int index = -1;
    ASSERT_TRUE(path.FindRadiusCrossing(100, {kBaseNorth, kBaseEast}, 0, &crossing, &index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(crossing.north, kBaseNorth);
    EXPECT_NEAR(crossing.east, kBaseEast + 100, 1);
    EXPECT_EQ(crossing.gridKind, csNZTM);

    EXPECT_FALSE(path.FindRadiusCrossing(1000, {kBaseNorth, kBaseEast}, 0, &crossing, &index)); // never leaves
    EXPECT_FALSE(path.FindRadiusCrossing(10, {kBaseNorth, kBaseEast + 500}, 0, &crossing, &index)); // outside at point 0
    EXPECT_FALSE(path.FindRadiusCrossing(100, {kBaseNorth, kBaseEast}, 4, &crossing, &index));
    EXPECT_FALSE(CGeoPath().FindRadiusCrossing(100, {0, 0}, 0, &crossing, &index));
}

TEST(GeoPath, PointAtDistance)
{
    const CGeoPath path = MakePath({{0, 0}, {100, 0}, {100, 50}});
    const struct {
        double distance;
        int start;
        int east, north, index;
    } cases[] = {{30, 0, 30, 0, 1}, {100, 0, 100, 0, 1}, {120, 0, 100, 20, 2}, {20, 1, 100, 20, 2}};
    for (const auto& c : cases) {
        CGeoPoint point;
        int index = 0;
        ASSERT_TRUE(path.PointAtDistance(c.distance, c.start, &point, &index)) << c.distance;
        EXPECT_EQ(point.east, kBaseEast + c.east) << c.distance;
        EXPECT_EQ(point.north, kBaseNorth + c.north) << c.distance;
        EXPECT_EQ(index, c.index) << c.distance;
    }
    CGeoPoint point;
    int index = 0;
    EXPECT_FALSE(path.PointAtDistance(151, 0, &point, &index));
}

TEST(GeoPath, SplitAtTheMiddleOfASegment)
{
    CGeoPath path = MakePath({{0, 0, 0, 40000}, {100, 0, 10, 40001}, {200, 0, 20, 40002}, {300, 0, 30, 40003},
                              {400, 0, 130, 40004}, {500, 0, 140, 40005}});
    std::unique_ptr<CGeoPath> second = path.SplitAt({kBaseNorth + 20, kBaseEast + 350});
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(path.GetCount(), 5);
    ASSERT_EQ(second->GetCount(), 3);
    EXPECT_EQ(path.GetAt(4).east, kBaseEast + 350);
    EXPECT_EQ(path.GetAt(4).altitude, 80);
    EXPECT_DOUBLE_EQ(path.GetAt(4).time, 40003.5);
    EXPECT_EQ(second->GetAt(0).east, kBaseEast + 350);
    EXPECT_EQ(second->GetAt(1).east, kBaseEast + 400);
    EXPECT_EQ(second->GetGridKind(), csNZTM);

    // On a segment of 2 m or less no point is made: the second part starts at the segment.
    CGeoPath shortSegment = MakePath({{0, 0}, {100, 0}, {102, 0}, {200, 0}});
    std::unique_ptr<CGeoPath> rest = shortSegment.SplitAt({kBaseNorth + 5, kBaseEast + 101});
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(shortSegment.GetCount(), 1);
    EXPECT_EQ(rest->GetCount(), 3);

    CGeoPath single = MakePath({{0, 0}});
    EXPECT_EQ(single.SplitAt({kBaseNorth, kBaseEast}), nullptr);
}

TEST(GeoPath, DensifySegment)
{
    CGeoPath path = MakePath({{0, 0, 100, 40000}, {35, 0, 140, 40001}, {35, 100}});
    EXPECT_EQ(path.DensifySegment(0, 10), 3);
    ASSERT_EQ(path.GetCount(), 6);
    const int altitudes[] = {100, 110, 120, 130, 140};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(path.GetAt(i).altitude, altitudes[i]) << i;
    }
    EXPECT_EQ(path.GetAt(1).east, kBaseEast + 8);
    EXPECT_DOUBLE_EQ(path.GetAt(2).time, 40000.5);
    EXPECT_EQ(path.GetAt(2).gridKind, csNZTM);
    EXPECT_EQ(path.DensifySegment(5, 10), 0);   // the last point
    EXPECT_EQ(path.DensifySegment(4, 0), 0);    // no spacing
    EXPECT_EQ(path.DensifySegment(4, -5), 0);
    EXPECT_EQ(path.DensifySegment(4, 100), 0);  // n = 1
    EXPECT_EQ(path.GetCount(), 6);
    EXPECT_THROW(path.DensifySegment(9, 10), std::out_of_range);
}

// Damaged coordinates near both ends of the int32 range once asked for
// hundreds of millions of points; a segment needing more than a million new
// points is left alone, however far apart its ends lie.
TEST(GeoPath, DensifySegmentRefusesASegmentNeedingMoreThanAMillionPoints)
{
    struct Case {
        const char* name;
        int32_t north0, east0, north1, east1;
        int spacing;
    };
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        {"opposite corners of the int32 range", least, least, most, most, 30},
        {"opposite corners, one metre apart", least + 1, least + 1, most - 1, most - 1, 1},
        {"the range's ends along one axis", 0, least, 0, most, 30},
        {"one point past the cap", kBaseNorth, kBaseEast, kBaseNorth, kBaseEast + 1000002, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoPath path = MakeRawPath({{c.east0, c.north0}, {c.east1, c.north1}});
        EXPECT_EQ(path.DensifySegment(0, c.spacing), 0);
        ASSERT_EQ(path.GetCount(), 2);
        EXPECT_EQ(path.GetAt(0).north, c.north0);
        EXPECT_EQ(path.GetAt(1).east, c.east1);
    }
}

TEST(GeoPath, ThinKeepsDistantAndTurningPoints)
{
    // Points every 5 m; a kept point lies exactly 20 m from the last kept one.
    const std::unique_ptr<CGeoPath> straight = MakePath(Line(9, 5, 0)).Thin(20);
    const std::vector<int> expectedEast = {0, 20, 40};
    ASSERT_EQ(straight->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(straight->GetAt(i).east, kBaseEast + expectedEast[static_cast<size_t>(i)]);
    }
    // A right-angle corner between far points is kept as a turning point.
    std::vector<Offset> corner = {{0, 0}, {12, 0}, {12, 12}, {12, 24}};
    const std::unique_ptr<CGeoPath> turned = MakePath(corner).Thin(30);
    ASSERT_EQ(turned->GetCount(), 3);
    EXPECT_EQ(turned->GetAt(1).east, kBaseEast + 12);
    EXPECT_EQ(turned->GetAt(1).north, kBaseNorth);
    EXPECT_EQ(CGeoPath().Thin(20)->GetCount(), 0);

    EXPECT_TRUE(MakePath(Line(100, 2, 0)).IsWorthThinning());
    EXPECT_FALSE(MakePath(Line(100, 30, 0)).IsWorthThinning());
}

// The corridor pass done the slow, obvious way: every candidate end scans all points since the last selection.
std::vector<int> ReferenceDeviationPass(const CGeoPath& path, int64_t tolerance, bool firstPass)
{
    std::vector<int> selected{0};
    int s = 0;
    int64_t previous = 999999999;
    for (int d = 1; d + 1 < path.GetCount() - 1; ++d) {
        const int64_t e = path.MaxDeviation(s, d + 1);
        if (e > tolerance || (firstPass && e > tolerance / 4 && previous == 0)) {
            selected.push_back(d);
            s = d;
            previous = 999999999;
        } else {
            previous = e;
        }
    }
    selected.push_back(path.GetCount() - 1);
    return selected;
}

TEST(GeoPath, ThinByDeviationMatchesTheFullCorridorScan)
{
    const struct {
        unsigned seed;
        double jitter;
        int tolerance;
    } cases[] = {{1, 0.0, 25}, {2, 1.5, 25}, {3, 4.0, 25}, {4, 3.0, 400}, {5, 0.7, 4}, {6, 8.0, 100}};
    for (const auto& c : cases) {
        const CGeoPath path = MakePath(Wander(600, c.seed, c.jitter));
        const std::vector<int> expected = ReferenceDeviationPass(path, c.tolerance, true);
        const std::unique_ptr<CGeoPath> thinned = path.ThinByDeviation(100000, c.tolerance);
        ASSERT_EQ(thinned->GetCount(), static_cast<int>(expected.size())) << "seed " << c.seed;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(thinned->GetAt(static_cast<int>(i)).east, path.GetAt(expected[i]).east) << c.seed << " " << i;
            EXPECT_EQ(thinned->GetAt(static_cast<int>(i)).north, path.GetAt(expected[i]).north) << c.seed << " " << i;
        }
    }
}

TEST(GeoPath, ThinByDeviationToABudget)
{
    const std::unique_ptr<CGeoPath> line = MakePath(Line(1000, 3, 1)).ThinByDeviation(100, 25);
    ASSERT_EQ(line->GetCount(), 2);
    EXPECT_EQ(line->GetAt(0).east, kBaseEast);
    EXPECT_EQ(line->GetAt(1).east, kBaseEast + 2997);

    const CGeoPath track = MakePath(Wander(3000, 11, 2.0));
    for (int budget : {3, 50, 400}) {
        const std::unique_ptr<CGeoPath> thinned = track.ThinByDeviation(budget, 25);
        EXPECT_LE(thinned->GetCount(), budget) << budget;
        EXPECT_GE(thinned->GetCount(), 2) << budget;
        EXPECT_EQ(thinned->GetAt(0).east, track.GetAt(0).east);
        EXPECT_EQ(thinned->GetPoints().back().east, track.GetPoints().back().east);
    }
    EXPECT_EQ(MakePath(Line(3, 10, 50)).ThinByDeviation(100, 1)->GetCount(), 2);
    EXPECT_EQ(MakePath(Line(1, 10, 50)).ThinByDeviation(100, 1)->GetCount(), 1);
    EXPECT_EQ(MakePath(Wander(50, 3, 5)).ThinByDeviation(2, 1)->GetCount(), 2);
}

// Damaged paths whose deviations are huge thin to the budget and end (ctest's
// time-out guards that): glitch points thousands of kilometres off a track,
// and coordinates at the limits of int32.
TEST(GeoPath, ThinByDeviationOfDamagedPathsEndsWithinTheBudget)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> far(-3000000, 3000000);
    // Every third point is a glitch.
    const auto glitch = [&](CGeoPath path) {
        for (int i = 1; i + 1 < path.GetCount(); i += 3) {
            CGeoPoint& point = path.GetAt(i);
            point.north += far(random);
            point.east += far(random);
        }
        return path;
    };
    const CGeoPath glitched = glitch(MakePath(Wander(3000, 21, 2.0)));
    // With a budget between the counts that large tolerances select, the
    // designed schedule alone would take about 1.5 million passes here.
    const CGeoPath shortGlitched = glitch(MakePath(Wander(600, 21, 2.0)));
    std::uniform_int_distribution<int> sign(0, 1);
    std::vector<Offset> extremes;
    for (int i = 0; i < 400; ++i) {
        extremes.push_back({sign(random) ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min(),
                            sign(random) ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min()});
    }
    const CGeoPath limits = MakeRawPath(extremes);
    const struct {
        const CGeoPath* path;
        int budget;
        int tolerance;
    } cases[] = {{&glitched, 500, 25}, {&glitched, 3, 25}, {&shortGlitched, 200, 25}, {&limits, 50, 25}, {&limits, 3, 1}, {&limits, 300, 2000000000}};
    for (const auto& c : cases) {
        const std::unique_ptr<CGeoPath> thinned = c.path->ThinByDeviation(c.budget, c.tolerance);
        EXPECT_LE(thinned->GetCount(), c.budget);
        EXPECT_GE(thinned->GetCount(), 2);
        EXPECT_TRUE(thinned->GetAt(0).SameGridPosition(c.path->GetAt(0)));
        EXPECT_TRUE(thinned->GetPoints().back().SameGridPosition(c.path->GetPoints().back()));
    }
}

TEST(GeoPath, Resample)
{
    const CGeoPath path = MakePath(Line(1000, 10, 0));
    const std::unique_ptr<CGeoPath> copy = path.Resample(1000);
    ASSERT_EQ(copy->GetCount(), 1000);
    EXPECT_EQ(copy->GetAt(500).east, path.GetAt(500).east);
    const std::unique_ptr<CGeoPath> ten = path.Resample(10);
    EXPECT_LE(ten->GetCount(), 10);
    EXPECT_GE(ten->GetCount(), 9);
    EXPECT_EQ(ten->GetAt(0).east, kBaseEast);
    EXPECT_EQ(ten->GetPoints().back().east, kBaseEast + 9990);
    EXPECT_EQ(path.Resample(0)->GetCount(), 2);
    EXPECT_EQ(CGeoPath().Resample(5)->GetCount(), 0);
    EXPECT_EQ(CGeoPath().Resample(-1)->GetCount(), 0);
}

TEST(GeoPath, TimeOrder)
{
    const struct {
        std::vector<double> times;
        int order;
    } cases[] = {
        {{1, 2, 2, 3}, 3}, {{3, 2, 2, 1}, 4}, {{1, 2, 1}, 2}, {{0, 0}, 1}, {{0}, 1}, {{5}, 2},
        {{0, 1, 0}, 1},    {{2, 2, 3}, 3},    {{5, 5, 4}, 4}, {{1, 1, 2, 1}, 2}, {{}, 1},
    };
    for (const auto& c : cases) {
        std::vector<Offset> offsets;
        for (double t : c.times) {
            offsets.push_back({static_cast<int>(offsets.size()) * 10, 0, 0, t});
        }
        const CGeoPath path = MakePath(offsets);
        EXPECT_EQ(path.GetTimeOrder(), c.order) << testing::PrintToString(c.times);
        EXPECT_EQ(path.IsTimeOrdered(), c.order >= 3) << testing::PrintToString(c.times);
    }
}

TEST(GeoPath, SortByTimeIsStableAndTimeSpanIgnoresEarlyDates)
{
    CGeoPath path = MakePath({{0, 0, 0, 45000.2}, {10, 0, 0, 45000.1}, {20, 0, 0, 45000.2}, {30, 0, 0, 100}, {40, 0, 0, 45000.1}});
    EXPECT_NEAR(path.GetTimeSpan(), 0.1, 1e-9);
    path.SortByTime();
    const int expectedEast[] = {30, 10, 40, 0, 20};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(path.GetAt(i).east, kBaseEast + expectedEast[i]) << i;
    }
    EXPECT_EQ(CGeoPath().GetTimeSpan(), 0);
    EXPECT_EQ(MakePath({{0, 0, 0, 500}}).GetTimeSpan(), 0);
}

TEST(GeoPath, InterpolateTimeAt)
{
    CGeoPath path = MakePath({{0, 0, 0, 40000}, {30, 0, 0, 0}, {100, 0, 0, 40001}});
    path.InterpolateTimeAt(1);
    EXPECT_DOUBLE_EQ(path.GetAt(1).time, 40000.3);
    path.InterpolateTimeAt(0); // ends are left alone
    path.InterpolateTimeAt(2);
    EXPECT_DOUBLE_EQ(path.GetAt(0).time, 40000);

    CGeoPath same = MakePath({{0, 0, 0, 1}, {0, 0, 0, 7}, {0, 0, 0, 3}});
    same.InterpolateTimeAt(1);
    EXPECT_EQ(same.GetAt(1).time, 7);
}

TEST(GeoPath, Speeds)
{
    const CGeoPath hour = MakePath({{0, 0, 0, 40000}, {1000, 0, 0, 40000 + kOneHour}});
    EXPECT_NEAR(hour.GetSpeedAt(1), 1.0, 1e-9);
    EXPECT_NEAR(hour.GetSpeedAt(0), 1.0, 1e-9); // from the start to the first point of another time

    const std::vector<std::vector<double>> patterns = {
        {0, 0, 0, 0},
        {40000, 40000, 40000 + kOneHour, 40000 + kOneHour, 40000 + 2 * kOneHour},
        {40000, 40000 + kOneHour, 40000, 40000 + 3 * kOneHour, 40000 + 3 * kOneHour, 40000 + 3 * kOneHour},
        {7, 7, 7, 8},
    };
    for (const auto& times : patterns) {
        std::vector<Offset> offsets;
        for (double t : times) {
            offsets.push_back({static_cast<int>(offsets.size()) * 700, static_cast<int>(offsets.size()) * 100, 0, t});
        }
        const CGeoPath path = MakePath(offsets);
        const std::vector<double> speeds = path.GetSpeeds();
        const std::vector<double> averages = path.GetAverageSpeeds();
        double minimum = 1e9, maximum = -1;
        path.GetSpeedRange(&minimum, &maximum);
        for (int i = 0; i < path.GetCount(); ++i) {
            EXPECT_DOUBLE_EQ(speeds[static_cast<size_t>(i)], path.GetSpeedAt(i)) << i;
            EXPECT_DOUBLE_EQ(averages[static_cast<size_t>(i)], path.GetAverageSpeedAt(i)) << i;
            EXPECT_LE(minimum, speeds[static_cast<size_t>(i)]);
            EXPECT_GE(maximum, speeds[static_cast<size_t>(i)]);
        }
    }
    // Point 4 of the second pattern: 1 hour after point 3 at 707 m -> 0.707 km/h.
    EXPECT_NEAR(MakePath({{0, 0, 0, 1}, {700, 100, 0, 1 + kOneHour}}).GetSpeedAt(1), std::hypot(700, 100) / 1000, 1e-9);
}

TEST(GeoPath, AltitudeSlopeAndAscent)
{
    // A 10 % ramp sampled every 20 m, then flat.
    std::vector<Offset> offsets;
    for (int i = 0; i <= 20; ++i) {
        offsets.push_back({i * 20, 0, i <= 10 ? i * 2 : 20});
    }
    const CGeoPath ramp = MakePath(offsets);
    EXPECT_EQ(ramp.GetSlopeAt(5), 5); // atan(0.1) = 5.7 degrees
    EXPECT_EQ(ramp.GetSlopeAt(18), 0);
    int low = 1000, high = -1000;
    ramp.GetAltitudeRange(&low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 20);
    int ascent = -1, descent = -1;
    ramp.GetAscentDescent(&ascent, &descent);
    EXPECT_GE(ascent, 15);
    EXPECT_LE(ascent, 20);
    EXPECT_EQ(descent, 0);

    // Noise of +-5 m every 10 m (290 m of raw climbing) is mostly smoothed away over 80 m windows.
    std::vector<Offset> bumpy;
    for (int i = 0; i < 60; ++i) {
        bumpy.push_back({i * 10, 0, 100 + (i % 2 ? 5 : -5)});
    }
    const CGeoPath noisy = MakePath(bumpy);
    noisy.GetAscentDescent(&ascent, &descent);
    EXPECT_LE(ascent, 30);
    EXPECT_LE(descent, 30);
    EXPECT_EQ(noisy.GetSmoothedAltitudeAt(30), 99); // nine points: five at 95, four at 105
    EXPECT_EQ(MakePath({{0, 0, 7}, {10, 0, 9}}).GetSmoothedAltitudeAt(0), 8); // the whole path lies within 80 m
    CGeoPath().GetAscentDescent(&ascent, &descent);
    EXPECT_EQ(ascent, 0);
}

// Smoothing averages over the widest window whose ends lie at most 80 m apart,
// never across a climb between points further apart. Figures worked by hand.
TEST(GeoPath, SmoothingStaysWithinEightyMetres)
{
    struct Case {
        const char* what;
        int spacing;
        std::vector<int> altitudes;
        std::vector<int> smoothed;
        int ascent;
        int descent;
    };
    const Case cases[] = {
        // No neighbour within 80 m: every point keeps its altitude.
        {"a hike sampled every 100 m", 100, {300, 700, 1100, 1400, 900}, {300, 700, 1100, 1400, 900}, 1100, 500},
        // 30 m apart: three points span 60 m, four 90 m. The window is clamped
        // to the path, so the first two points both take (300 + 700 + 1100) / 3
        // and the last two (1100 + 1400 + 900) / 3.
        {"points 30 m apart", 30, {300, 700, 1100, 1400, 900}, {700, 700, 1066, 1133, 1133}, 433, 0},
        // 20 m apart: five points span exactly 80 m, which still counts, so
        // the spike is shared by five: 100 / 5 everywhere.
        {"a spike among points 20 m apart", 20, {0, 0, 0, 0, 100, 0, 0, 0, 0}, {20, 20, 20, 20, 20, 20, 20, 20, 20},
         0, 0},
        // 10 m apart: the whole path spans 40 m, so every window grows to all
        // five points: (0 + 0 + 100 + 0 + 0) / 5 = 20 everywhere, no rise or fall.
        {"a spike among five points 10 m apart", 10, {0, 0, 100, 0, 0}, {20, 20, 20, 20, 20}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Offset> offsets;
        for (size_t i = 0; i < c.altitudes.size(); ++i)
            offsets.push_back({static_cast<int>(i) * c.spacing, 0, c.altitudes[i]});
        const CGeoPath path = MakePath(offsets);
        std::vector<int> smoothed;
        for (int i = 0; i < path.GetCount(); ++i)
            smoothed.push_back(path.GetSmoothedAltitudeAt(i));
        EXPECT_EQ(smoothed, c.smoothed);
        int ascent = -1, descent = -1;
        path.GetAscentDescent(&ascent, &descent);
        EXPECT_EQ(ascent, c.ascent);
        EXPECT_EQ(descent, c.descent);
    }
}

// A trace every half metre as whole grid metres hold it (points 2k and 2k + 1
// at k m east), 200 m long, with a 1610 m spike at point 200. Away from the
// ends k rounds take a window's ends exactly k m apart, so every window grows
// 80 rounds to 161 points: those of points 120 to 280 hold the spike,
// 1610 / 161 = 10 m, the others none. Worked by hand.
TEST(GeoPath, SmoothingAtHalfMetreSpacingGrowsTheWholeEightyMetres)
{
    std::vector<Offset> offsets;
    std::vector<int> expected;
    for (int i = 0; i <= 400; ++i) {
        offsets.push_back({i / 2, 0, i == 200 ? 1610 : 0});
        expected.push_back(i >= 120 && i <= 280 ? 10 : 0);
    }
    const CGeoPath path = MakePath(offsets);
    std::vector<int> smoothed;
    for (int i = 0; i < path.GetCount(); ++i)
        smoothed.push_back(path.GetSmoothedAltitudeAt(i));
    EXPECT_EQ(smoothed, expected);
    int ascent = -1, descent = -1;
    path.GetAscentDescent(&ascent, &descent);
    EXPECT_EQ(ascent, 10);
    EXPECT_EQ(descent, 10);
}

// The smoothing rule taken one round at a time, as it is stated: the window
// grows one point on each side (clamped to the path) while the next round's
// ends lie at most 80 m apart; the answer is its whole-metre mean.
int SmoothedRoundByRound(const std::vector<Offset>& offsets, int index)
{
    const int last = static_cast<int>(offsets.size()) - 1;
    int first = index;
    int end = index;
    while (first > 0 || end < last) {
        const Offset& a = offsets[static_cast<size_t>(std::max(first - 1, 0))];
        const Offset& b = offsets[static_cast<size_t>(std::min(end + 1, last))];
        const int64_t east = b.east - a.east;
        const int64_t north = b.north - a.north;
        if (east * east + north * north > 6400)
            break;
        first = std::max(first - 1, 0);
        end = std::min(end + 1, last);
    }
    int64_t sum = 0;
    for (int i = first; i <= end; ++i)
        sum += offsets[static_cast<size_t>(i)].altitude;
    return static_cast<int>(sum / (end - first + 1));
}

// Long tracks that stand still for hundreds of points (a receiver left on at
// a hut), creep, walk and jump: every point smoothed as the rule taken round
// by round smooths it, however wide its window.
TEST(GeoPath, SmoothingOfEveryPointFollowsTheRuleRoundByRound)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> runLength(1, 600);
        std::uniform_int_distribution<int> pace(0, 3);
        std::uniform_int_distribution<int> jitter(-3, 3);
        std::uniform_int_distribution<int> climb(-20, 20);
        std::vector<Offset> offsets;
        int east = 0, north = 0, altitude = 500;
        while (offsets.size() < 3000) {
            // Standing still, creeping, walking or leaping, on a run of points.
            const int step = std::array<int, 4>{0, 1, 7, 45}[static_cast<size_t>(pace(random))];
            for (int i = runLength(random); i > 0; --i) {
                east += step;
                north += step / 2;
                altitude += climb(random);
                offsets.push_back({east + jitter(random), north + jitter(random), altitude});
            }
        }
        const CGeoPath path = MakePath(offsets);
        std::vector<int> expected;
        std::vector<int> smoothed;
        for (int i = 0; i < path.GetCount(); ++i) {
            expected.push_back(SmoothedRoundByRound(offsets, i));
            smoothed.push_back(path.GetSmoothedAltitudeAt(i));
        }
        int ascent = 0, descent = 0;
        for (size_t i = 1; i < expected.size(); ++i) {
            const int change = expected[i] - expected[i - 1];
            (change > 0 ? ascent : descent) += std::abs(change);
        }
        EXPECT_EQ(smoothed, expected);
        int pathAscent = -1, pathDescent = -1;
        path.GetAscentDescent(&pathAscent, &pathDescent);
        EXPECT_EQ(pathAscent, ascent);
        EXPECT_EQ(pathDescent, descent);
    }
}

TEST(GeoPath, Bounds)
{
    const CGeoPath path = MakePath({{0, 0}, {1000, 500}, {-300, 2000}});
    const CMapRect bounds = path.GetGridBounds();
    EXPECT_EQ(bounds.gridKind, csNZTM);
    // The corners of the latitude/longitude box lie slightly outside the grid extent of the points.
    EXPECT_NEAR(bounds.left, kBaseEast - 300, 5);
    EXPECT_NEAR(bounds.right, kBaseEast + 1000, 5);
    EXPECT_NEAR(bounds.top, kBaseNorth + 2000, 5);
    EXPECT_NEAR(bounds.bottom, kBaseNorth, 5);
    EXPECT_EQ(CGeoPath(csNZMG).GetGridBounds(), (CMapRect{0, 0, 0, 0, csNZMG}));

    const CGeoPath::LatLonBounds ll = path.GetLatLonBounds();
    EXPECT_EQ(ll.minLongitude, path.GetAt(2).longitude);
    EXPECT_EQ(ll.maxLatitude, path.GetAt(2).latitude);
    EXPECT_LT(ll.minLatitude, ll.maxLatitude);
    EXPECT_EQ(CGeoPath().GetLatLonBounds().maxLatitude, 0);

    // Across the 180th meridian the shorter way round decides.
    CGeoPath dateLine;
    dateLine.GetPoints().push_back(CGeoPoint(0, std::numeric_limits<int>::max() - 10, 0, 0));
    dateLine.GetPoints().push_back(CGeoPoint(0, std::numeric_limits<int>::min() + 10, 0, 0));
    int maxLat = 1, minLon = 1, minLat = 1, maxLon = 1;
    dateLine.GetLatLonLimits(&maxLat, &minLon, &minLat, &maxLon);
    EXPECT_EQ(minLon, std::numeric_limits<int>::max() - 10);
    EXPECT_EQ(maxLon, std::numeric_limits<int>::min() + 10);
}

TEST(GeoPath, ScanlineCrossings)
{
    // A diamond with vertices on the scan lines through its tips and middle.
    const CGeoPath diamond = MakeRawPath({{0, 0}, {100, 100}, {0, 200}, {-100, 100}});
    std::vector<double> eastings{99};
    diamond.GetScanlineCrossings(eastings, 50);
    EXPECT_EQ(eastings, (std::vector<double>{-50, 50}));
    diamond.GetScanlineCrossings(eastings, 100); // through the side vertices
    EXPECT_EQ(eastings.size(), 2u);
    diamond.GetScanlineCrossings(eastings, 300);
    EXPECT_TRUE(eastings.empty());

    // A square whose top edge lies on the line: the run of vertices counts once.
    const CGeoPath notch = MakeRawPath({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 0}, {30, 0}, {30, 20}, {0, 20}});
    notch.GetScanlineCrossings(eastings, 5);
    EXPECT_EQ(eastings, (std::vector<double>{0, 10, 20, 30}));
    notch.GetScanlineCrossings(eastings, 10);
    EXPECT_EQ(eastings.size() % 2, 0u);

    // A ring with a horizontal edge on the line, started at every vertex: the
    // crossings do not depend on where the ring begins, also when its first two
    // vertices lie on the line.
    const std::vector<Offset> ring = {{10, 10}, {20, 10}, {20, 20}, {30, 20}, {30, 5},
                                      {50, 5},  {50, 25}, {0, 25},  {0, 0},   {10, 0}};
    for (size_t start = 0; start < ring.size(); ++start) {
        std::vector<Offset> rotated(ring.begin() + static_cast<long>(start), ring.end());
        rotated.insert(rotated.end(), ring.begin(), ring.begin() + static_cast<long>(start));
        MakeRawPath(rotated).GetScanlineCrossings(eastings, 10);
        EXPECT_EQ(eastings, (std::vector<double>{0, 20, 30, 50})) << "start " << start;
    }
}

double Shoelace(const CGeoPath& path)
{
    double twice = 0;
    const int n = path.GetCount();
    for (int i = 0; i < n; ++i) {
        const CGeoPoint& a = path.GetAt(i);
        const CGeoPoint& b = path.GetAt((i + 1) % n);
        twice += static_cast<double>(a.east) * b.north - static_cast<double>(b.east) * a.north;
    }
    return std::fabs(twice) / 2 / 10000;
}

TEST(GeoPath, AreaAgainstTheShoelaceFormula)
{
    const CGeoPath square = MakePath({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    EXPECT_NEAR(square.GetArea(), 100, 1.0);

    // Star-shaped polygons of a few hundred metres to tens of kilometres.
    std::mt19937 random(99);
    for (double radius : {300.0, 2000.0, 9000.0, 30000.0}) {
        std::uniform_real_distribution<double> scale(0.5, 1.0);
        std::vector<Offset> offsets;
        const int corners = 400;
        for (int i = 0; i < corners; ++i) {
            const double angle = 2 * 3.14159265358979 * i / corners;
            const double r = radius * scale(random);
            offsets.push_back({static_cast<int>(r * std::cos(angle)), static_cast<int>(r * std::sin(angle))});
        }
        const CGeoPath star = MakePath(offsets);
        const double expected = Shoelace(star);
        EXPECT_NEAR(star.GetArea(), expected, expected * 0.02) << radius;
    }
    EXPECT_EQ(CGeoPath().GetArea(), 0);
    EXPECT_EQ(MakePath({{0, 0}, {500, 0}}).GetArea(), 0);

    // A ring whose first edge is horizontal, at heights that put it on a scan
    // line (3 m apart here) for one of them, started at every vertex: the area
    // does not depend on where the ring begins.
    for (int notch = 100; notch < 103; ++notch) {
        const std::vector<Offset> ring = {{100, notch}, {200, notch}, {200, 200}, {300, 200}, {300, 50},
                                          {500, 50},    {500, 250},   {0, 250},   {0, 0},     {100, 0}};
        const double area = MakePath(ring).GetArea();
        EXPECT_NEAR(area, Shoelace(MakePath(ring)), area * 0.02) << "notch " << notch;
        for (size_t start = 1; start < ring.size(); ++start) {
            std::vector<Offset> rotated(ring.begin() + static_cast<long>(start), ring.end());
            rotated.insert(rotated.end(), ring.begin(), ring.begin() + static_cast<long>(start));
            EXPECT_DOUBLE_EQ(MakePath(rotated).GetArea(), area) << "notch " << notch << " start " << start;
        }
    }
}

TEST(GeoPath, AreaSweepAgreesWithTheLineByLineWalk)
{
    // Small rings (strips 2 m apart) whose vertices often lie exactly on a scan
    // line: the area's sweep over the edges must count what the full walk of
    // each line counts.
    std::mt19937 random(31);
    std::uniform_int_distribution<int> coordinate(0, 120);
    for (int n = 0; n < 40; ++n) {
        std::vector<Offset> offsets;
        for (int i = 0; i < 12; ++i) {
            offsets.push_back({coordinate(random), coordinate(random)});
        }
        const CGeoPath ring = MakePath(offsets);
        const CMapRect bounds = ring.GetGridBounds();
        const int64_t area = static_cast<int64_t>(bounds.right - bounds.left) * (bounds.top - bounds.bottom);
        ASSERT_LE(area, 90000);
        double expected = 0;
        std::vector<double> eastings;
        for (int k = 0; k < (bounds.top - bounds.bottom) / 2; ++k) {
            ring.GetScanlineCrossings(eastings, bounds.top - 1 - 2 * k);
            for (size_t p = 0; p + 1 < eastings.size(); p += 2) {
                expected += (eastings[p + 1] - eastings[p]) * 2;
            }
        }
        EXPECT_GT(expected, 0) << n;
        EXPECT_NEAR(ring.GetArea(), expected / 10000, 1e-9) << n;
    }
}

TEST(GeoPath, RecentHeading)
{
    const double pi = 3.14159265358979;
    EXPECT_NEAR(MakePath(Line(8, 10, 10)).GetRecentHeading(true), pi / 4, 1e-9);
    EXPECT_NEAR(MakePath(Line(8, -10, 10)).GetRecentHeading(false), -pi / 4, 1e-9);
    EXPECT_NEAR(MakePath(Line(3, 0, 10)).GetRecentHeading(true), pi / 2, 1e-9);
    EXPECT_NEAR(MakePath(Line(3, 10, 0)).GetRecentHeading(true), 0, 1e-9);
    // Only the last five points count.
    std::vector<Offset> bent = Line(10, 10, 0);
    for (int i = 1; i <= 5; ++i) {
        bent.push_back({90, 10 * i});
    }
    EXPECT_NEAR(MakePath(bent).GetRecentHeading(true), pi / 2, 1e-9);
    EXPECT_NEAR(MakePath(bent).GetRecentHeading(false), 0, 1e-9);
    EXPECT_EQ(MakePath({{0, 0}}).GetRecentHeading(true), 0);
}

} // namespace

} // namespace geo_path_test
