// Paths, rectangles and altitude rows whose coordinates and altitudes lie at
// the limits of int32: damaged feature files and glitching receivers produce
// them. Every operation must give a sound value without signed overflow (the
// sanitizer build aborts on the first one), and exact values where they fit.
#include "geodata/coords/Projections.h"
#include "geodata/geometry/AltitudeGrid.h"
#include "geodata/geometry/GeoPath.h"
#include "geodata/geometry/RotatedRect.h"
#include "support/AltitudeFileWriter.h"
#include "support/RawGridPath.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace int32_limits_test {

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kSaturated = std::numeric_limits<int64_t>::max();

struct LimitPathCase {
    const char* name;
    std::vector<GridOffset> points;
};

const LimitPathCase kLimitPaths[] = {
    {"Diagonals", {{kMin, kMin, kMin, 40000}, {kMax, kMax, kMax, 40001}, {kMax, kMin, kMin, 40002}, {kMin, kMax, kMax, 40003}}},
    {"Square", {{kMin, kMin, kMax}, {kMax, kMin, kMin}, {kMax, kMax, kMax}, {kMin, kMax, kMin}}},
    {"CornersAndCentre", {{0, 0, 0, 45000}, {kMax, kMax, kMax, 45000}, {0, 0, kMin, 45001}, {kMin, kMin, kMax, 45002}, {kMin, kMax, 0, 45003}}},
    {"RepeatedExtremes", {{kMin, kMin, kMin}, {kMin, kMin, kMax}, {kMax, kMax, kMin}, {kMax, kMax, kMax}, {kMax, kMin, kMin}, {kMax, kMin, kMax}}},
    {"GlitchesOffATrack", {{1600000, 5400000, 10, 45000}, {1600005, 5400005, 12, 45000.001}, {kMin, kMax, kMin, 45000.002},
                           {1600010, 5400010, 14, 45000.003}, {kMax, kMin, kMax, 45000.004}, {1600015, 5400015, 16, 45000.005}}},
};

class PathAtTheLimits : public testing::TestWithParam<LimitPathCase> {};

// Every operation that measures lengths, distances, deviations, areas,
// ascents and crossings runs on the path; values that cannot be exact are
// finite or saturated.
TEST_P(PathAtTheLimits, EveryMeasureStaysSound)
{
    CGeoPath path = MakeRawPath(GetParam().points);
    const int count = path.GetCount();
    const int32_t probes[][2] = {{0, 0}, {kMin, kMin}, {kMax, kMax}, {kMin, kMax}, {kMax, kMin}};

    EXPECT_TRUE(std::isfinite(path.GetLength()));
    EXPECT_TRUE(std::isfinite(path.GetGridLength()));
    for (const auto& probe : probes) {
        const int64_t squared = path.SquaredDistanceTo(probe[0], probe[1]);
        EXPECT_GE(squared, 0);
        EXPECT_TRUE(std::isfinite(path.DistanceTo(probe[0], probe[1])));
        int segment = -2;
        path.FindNearestSegment({probe[0], probe[1]}, &segment);
        EXPECT_GE(segment, 0);
        EXPECT_LT(segment, count);
        double time = 0;
        int altitude = 0;
        int slope = -1;
        path.NearestPointOnPath(probe[0], probe[1], &time, &altitude, &slope);
        EXPECT_GE(slope, 0);
        EXPECT_LE(slope, 90);
        path.IntersectSegment({probe[0], probe[1]}, {0, 0}, 0, count - 1);
        CGeoPoint crossing;
        int index = 0;
        path.FindRadiusCrossing(kMax, {probe[0], probe[1]}, 0, &crossing, &index);
    }
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            EXPECT_GE(path.SquaredDistanceBetween(i, j), 0.0);
            EXPECT_GE(path.MaxDeviation(i, j), 0);
        }
        EXPECT_TRUE(std::isfinite(path.GetSpeedAt(i)));
        EXPECT_TRUE(std::isfinite(path.GetAverageSpeedAt(i)));
        const int slope = path.GetSlopeAt(i);
        EXPECT_GE(slope, 0);
        EXPECT_LE(slope, 90);
        const int smoothed = path.GetSmoothedAltitudeAt(i);
        EXPECT_GE(smoothed, kMin);
    }
    const auto [right, left] = path.MaxDistanceFromLine({kMin, kMin}, {kMax, kMax}, 0, count - 1);
    EXPECT_LE(right, 0.0);
    EXPECT_GE(left, 0.0);
    double minimum = 1e300;
    double maximum = -1e300;
    path.GetSpeedRange(&minimum, &maximum);
    EXPECT_TRUE(std::isfinite(minimum) && std::isfinite(maximum));
    int ascent = -1;
    int descent = -1;
    path.GetAscentDescent(&ascent, &descent);
    EXPECT_GE(ascent, 0);
    EXPECT_GE(descent, 0);
    std::vector<double> eastings;
    for (int32_t north : {kMin, -1, 0, 1, kMax}) {
        path.GetScanlineCrossings(eastings, north);
        EXPECT_EQ(eastings.size() % 2, 0u) << north;
    }
    EXPECT_GE(path.GetArea(), 0.0);
    EXPECT_TRUE(std::isfinite(path.GetRecentHeading(true)));
    EXPECT_TRUE(std::isfinite(path.GetRecentHeading(false)));
    EXPECT_LE(path.Thin(20)->GetCount(), count);
    EXPECT_LE(path.Resample(2)->GetCount(), count);
    for (int i = 1; i + 1 < count; ++i)
        path.InterpolateTimeAt(i);
    CGeoPath copy = path;
    std::unique_ptr<CGeoPath> second = copy.SplitAt({0, 0});
    ASSERT_NE(second, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathAtTheLimits, testing::ValuesIn(kLimitPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the true value fits in 64 bits it is the exact one, although the
// products that lead to it do not.
TEST(PathAtTheLimits, ExactValuesWhereTheyFit)
{
    // A segment along the whole southern edge; a point 2^31 + 5 m north of it,
    // near its eastern end: the dot product squared is about 3.4e38.
    const int64_t offset = (int64_t{1} << 31) + 5;
    const CGeoPath edge = MakeRawPath({{kMin, kMin}, {kMax - 3, static_cast<int32_t>(kMin + offset)}, {kMax, kMin}});
    EXPECT_EQ(edge.MaxDeviation(0, 2), offset * offset);

    // Beyond 64 bits the value saturates.
    EXPECT_EQ(MakeRawPath({{kMin, kMin}}).SquaredDistanceTo(kMax, kMax), kSaturated);
    EXPECT_EQ(MakeRawPath({{kMin, kMin}, {kMax, kMax}, {kMin + 1, kMin}}).MaxDeviation(0, 2), kSaturated);
    CGeoPoint a;
    a.north = kMin;
    a.east = kMin;
    CGeoPoint b;
    b.north = kMax;
    b.east = kMax;
    EXPECT_EQ(a.SquaredGridDistance(b), kSaturated);

    // A position beside the middle of a segment 2^32 m long: the segment is
    // skipped as too long, so its start gives the distance.
    const CGeoPath line = MakeRawPath({{kMin, 0}, {kMax, 0}});
    EXPECT_EQ(line.SquaredDistanceTo(0, 0), int64_t{1} << 62);
    EXPECT_EQ(line.SquaredDistanceTo(1, -1), 1 + int64_t{kMax} * kMax);

    // The two diagonals of the whole grid cross at its centre.
    const CGeoPath diagonal = MakeRawPath({{kMin, kMin}, {kMax, kMax}});
    const CGroundPoint centre = diagonal.IntersectSegment({kMin, kMax}, {kMax, kMin}, 0, 1);
    EXPECT_LE(std::abs(centre.north), 1);
    EXPECT_LE(std::abs(centre.east), 1);

    // A square ring over the whole grid crosses each parallel at its two sides.
    std::vector<double> eastings;
    MakeRawPath({{kMin, kMin}, {kMin, kMax}, {kMax, kMax}, {kMax, kMin}}).GetScanlineCrossings(eastings, 0);
    EXPECT_EQ(eastings, (std::vector<double>{kMin, kMax}));
}

// Points more than 80 m apart keep their own altitudes when smoothed, so the
// climbs between the limits of int32 are 2^32 - 1 m each: totals saturate.
TEST(PathAtTheLimits, AscentAndDescentSaturate)
{
    const CGeoPath path = MakeRawPath({{0, 0, kMin}, {100, 0, kMax}, {200, 0, kMin}});
    int ascent = 0;
    int descent = 0;
    path.GetAscentDescent(&ascent, &descent);
    EXPECT_EQ(ascent, kMax);
    EXPECT_EQ(descent, kMax);
    const CGeoPath up = MakeRawPath({{0, 0, -5}, {100, 0, kMax}});
    up.GetAscentDescent(&ascent, &descent);
    EXPECT_EQ(ascent, kMax);
    EXPECT_EQ(descent, 0);
}

TEST(RotatedRectAtTheLimits, WholeGridRectangles)
{
    CRotatedRect whole;
    whole.SetRect(kMin, kMax, kMax, kMin);
    EXPECT_TRUE(whole.Contains(0, 0));
    EXPECT_TRUE(whole.Contains(kMin, kMin));
    EXPECT_TRUE(whole.Contains(kMax, kMax));
    EXPECT_TRUE(whole.Contains(kMin, kMax));

    CRotatedRect southWest;
    southWest.SetRect(kMin, 0, 0, kMin);
    EXPECT_FALSE(southWest.Contains(kMax, kMax));
    EXPECT_FALSE(southWest.Contains(1, 0));
    EXPECT_TRUE(southWest.Contains(0, 0));
    CRotatedRect northEast;
    northEast.SetRect(1, kMax, kMax, 1);
    EXPECT_FALSE(southWest.Intersects(northEast));
    EXPECT_TRUE(whole.Intersects(northEast));
    EXPECT_TRUE(whole.AllCornersInside(southWest));
    EXPECT_TRUE(southWest.IntersectsRect(kMin, kMax, kMax, kMin));

    // A diamond over the whole grid: its sides' products reach 2^64.
    const int diamond[8] = {0, kMin, kMax, 0, 0, kMax, kMin, 0};
    CRotatedRect rotated;
    rotated.SetFromCorners(diamond);
    EXPECT_TRUE(rotated.Contains(0, 0));
    EXPECT_FALSE(rotated.Contains(kMax, kMax));
    EXPECT_FALSE(rotated.Contains(kMin, kMin));
    EXPECT_EQ(rotated.CountCornersInside(whole), 0);
    EXPECT_TRUE(rotated.Intersects(whole));
    rotated.Inflate(1e12);
    EXPECT_TRUE(rotated.IsPrepared());

    // Oriented at the edge of the grid: corners stay within int32.
    CRotatedRect oriented(kMax, kMax, 0.6, 0.8, kMax, kMax);
    EXPECT_EQ(oriented.GetX(1), kMax);
    EXPECT_TRUE(oriented.Contains(kMax, kMax));
    CRotatedRect reversed(kMin, kMin, -0.6, -0.8, kMax, kMax);
    EXPECT_EQ(reversed.GetY(1), kMin);

    // The two diagonals of the whole grid cross; its two edges along one side
    // are parallel and do not.
    EXPECT_TRUE(SegmentsIntersect(kMin, kMin, kMax, kMax, kMin, kMax, kMax, kMin));
    EXPECT_FALSE(SegmentsIntersect(kMin, kMin, kMax, kMin, kMin, kMax, kMax, kMax));
}

// Rows spanning all of int32 and a grid whose rows do the same.
TEST(AltitudeGridAtTheLimits, RowsAcrossTheWholeRange)
{
    TempFolder folder;
    const int32_t step = 1 << 30;
    const std::string bytes =
        AltitudeFileBytes(kMin, kMax, step,
                          {MakeAltitudeRow(kMin, step, {-32768, 32767, 0, 100}), AltitudeFileRow{kMin, kMax, kMax, {5, 7, 9}},
                           MakeAltitudeRow(kMin, step, {1, 2, 3, 4}), MakeAltitudeRow(0, step, {10, 20})});
    CAltitudeGrid grid;
    grid.Load(folder.Write(CAltitudeGrid::FileName, bytes).c_str());
    ASSERT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(grid.GetAltitude(kMin, kMin), -32768);
    EXPECT_EQ(grid.GetAltitude(kMin + step, kMin), 32767);
    EXPECT_EQ(grid.GetAltitude(kMax, kMax), 0); // the northern edge is outside the grid
    EXPECT_EQ(grid.GetAltitude(kMin, kMin + step), 5);
    for (int32_t x : {kMin, -1, 0, kMax}) {
        for (int32_t y : {kMin, -1, 0, kMax}) {
            const int altitude = grid.GetAltitude(x, y);
            EXPECT_GE(altitude, -32768);
            EXPECT_LE(altitude, 32767);
            for (int size : {0, 1, step, kMax}) {
                const int mean = grid.GetMeanAltitude(x, y, size);
                EXPECT_GE(mean, -32768);
                EXPECT_LE(mean, 32767);
            }
        }
    }
}

} // namespace

} // namespace int32_limits_test
