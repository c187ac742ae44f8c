// Geometry of feature parts and points: angles, point in ring (against a plain
// ray test on random rings), overlaps, centroids and the ring setters.
#include "geodata/geometry/RotatedRect.h"
#include "geodata/vector/DigitalMapPart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace digital_map_part_test {

namespace {

// Differs from the true pi by about 3e-15, far inside the 1e-12 tolerance used by the angle checks
// below.
constexpr double kPi = 3.14159265358979;

// Bounds are recomputed after every point is written, so the bounds and overlap checks see the
// written points; a part from the sized constructor alone keeps default bounds, as the last setter
// check shows.
CDigitalMapPart PartOf(const std::vector<CDigitalMapPoint>& points)
{
    CDigitalMapPart part(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        part.MutablePoints()[i] = points[i];
    part.RecomputeBounds();
    return part;
}

// Angles follow atan2 of (dy, dx), so they lie in (-pi, pi]. The zero offset is the one exception:
// it gives pi/2 rather than 0.
TEST(DigitalMapPoint, AngleToByQuadrant)
{
    struct Case {
        CDigitalMapPoint to;
        double angle;
    } cases[] = {
        {{0, 0}, kPi / 2},    {{-7, 0}, kPi},          {{5, 0}, 0},           {{0, 5}, kPi / 2},
        {{0, -5}, -kPi / 2},  {{3, 3}, kPi / 4},       {{-3, 3}, 3 * kPi / 4}, {{-3, -3}, -3 * kPi / 4},
        {{3, -3}, -kPi / 4},
    };
    // The last check spans INT32_MIN to INT32_MAX, where dx is 4294967295 and only fits in 64
    // bits.
    for (const Case& c : cases)
        EXPECT_NEAR(CDigitalMapPoint{}.AngleTo(c.to), c.angle, 1e-12) << c.to.x << ", " << c.to.y;
    // Across the whole int32 range the difference does not wrap.
    EXPECT_NEAR((CDigitalMapPoint{INT32_MIN, 0}).AngleTo({INT32_MAX, 0}), 0, 1e-12);
}

// Edge points are not treated alike: the right edge and the corners (0,0) and (10,10) count as
// inside, while the left and bottom edges do not.
TEST(DigitalMapPart, ContainsOnTheSquareOfTheExamples)
{
    const CDigitalMapPart square = PartOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {
        {5, 5, true}, {10, 5, true}, {0, 5, false}, {-1, 5, false}, {15, 5, false}, {10, 10, true},
        {0, 0, true}, {5, 0, false}, {5, 11, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(square.Contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
    // A two-point ring and a collinear ring enclose no area, so they contain nothing.
    EXPECT_FALSE(PartOf({{0, 0}, {10, 10}}).Contains(5, 5));
    EXPECT_FALSE(PartOf({{0, 5}, {10, 5}, {20, 5}}).Contains(5, 5));
}

TEST(DigitalMapPart, ContainsAcrossTheWholeGridDoesNotOverflow)
{
    // The sides are 4,000,000,000 long, which overflows 32 bits, and the minimum extent then
    // saturates to INT32_MAX.
    const CDigitalMapPart big = PartOf({{-2000000000, -2000000000}, {2000000000, -2000000000},
                                        {2000000000, 2000000000}, {-2000000000, 2000000000}});
    EXPECT_TRUE(big.Contains(0, 0));
    EXPECT_TRUE(big.Contains(1999999999, -1999999999));
    EXPECT_FALSE(big.Contains(2000000001, 0));
    EXPECT_EQ(big.GetMinExtent(), INT32_MAX);
}

// A plain even-odd ray test in doubles, for points off every edge.
bool RayTest(const std::vector<CDigitalMapPoint>& ring, int x, int y)
{
    bool inside = false;
    // j trails i and starts at the last vertex, so every edge is visited once, the closing edge
    // included.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
        // The half-open test (yi > y) != (yj > y) counts a vertex on the ray's row once. It also
        // ensures yi != yj, so the division cannot be by zero.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

bool OnAnEdge(const std::vector<CDigitalMapPoint>& ring, int x, int y)
{
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        // A zero cross product means the point is collinear with the edge. The min/max checks that
        // follow limit this to the segment itself.
        const int64_t cross = (int64_t(ring[j].x) - ring[i].x) * (int64_t(y) - ring[i].y) -
                              (int64_t(ring[j].y) - ring[i].y) * (int64_t(x) - ring[i].x);
        if (cross == 0 && x >= std::min(ring[i].x, ring[j].x) && x <= std::max(ring[i].x, ring[j].x) &&
            y >= std::min(ring[i].y, ring[j].y) && y <= std::max(ring[i].y, ring[j].y))
            return true;
    }
    return false;
}

TEST(DigitalMapPart, ContainsAgreesWithAPlainRayTestOnRandomRings)
{
    std::mt19937 random(1729);
    int compared = 0;
    for (int ring = 0; ring < 400; ++ring) {
        // Small coordinates, so test points often share a vertex's row.
        const int range = ring % 2 == 0 ? 20 : 2000;
        std::uniform_int_distribution<int> coordinate(-range, range);
        // This gives 3 to 14 vertices. The rings may cross themselves, so both tests answer by the
        // even-odd rule.
        std::vector<CDigitalMapPoint> points(3 + random() % 12);
        for (CDigitalMapPoint& p : points)
            p = {coordinate(random), coordinate(random)};
        const CDigitalMapPart part = PartOf(points);
        for (int k = 0; k < 60; ++k) {
            const int x = coordinate(random), y = coordinate(random);
            // Points on an edge are skipped, because the double-based ray test gives no fixed
            // answer there.
            if (OnAnEdge(points, x, y))
                continue;
            ASSERT_EQ(part.Contains(x, y), RayTest(points, x, y)) << "ring " << ring << " at " << x << ", " << y;
            ++compared;
        }
    }
    // There are 400 * 60 = 24000 candidates. Requiring more than 15000 comparisons stops the edge
    // skip from quietly emptying the test.
    EXPECT_GT(compared, 15000);
}

TEST(DigitalMapPart, RingSettersKeepTheirBounds)
{
    CDigitalMapPart part;
    // The arguments are left, top, right, bottom, in the same order as CMapRect. Width and height
    // are both 30, so the minimum extent is 30.
    part.SetRect(10, 50, 40, 20);
    ASSERT_EQ(part.GetCount(), 4);
    EXPECT_EQ(part[1], (CDigitalMapPoint{40, 50}));
    EXPECT_EQ(part.GetBounds(), (CMapRect{10, 50, 40, 20, 0}));
    EXPECT_EQ(part.GetMinExtent(), 30);

    CRotatedRect rect;
    rect.SetRect(0, 8, 30, 0);
    part.SetFromQuad(rect);
    EXPECT_EQ(part.GetBounds(), (CMapRect{0, 8, 30, 0, 0}));
    EXPECT_EQ(part.GetMinExtent(), 8);

    part.SetFromPointArray({{100, 7}, {90, 3}});
    // Each input pair is read as (y, x): {100, 7} becomes x 7, y 100.
    EXPECT_EQ(part[0], (CDigitalMapPoint{7, 100}));
    EXPECT_EQ(part.GetBounds(), (CMapRect{3, 100, 7, 90, 0}));

    CDigitalMapPart copy;
    copy.SetFromPart(part);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetBounds(), part.GetBounds());
    EXPECT_EQ(CDigitalMapPart(3).GetBounds(), CMapRect());
}

TEST(DigitalMapPart, OverlapsAndCountsInside)
{
    const CDigitalMapPart square = PartOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const CDigitalMapPart inner = PartOf({{2, 2}, {4, 2}, {4, 4}});
    // The band crosses the square, but neither ring has a vertex inside the other, so Overlaps
    // must test edges too.
    const CDigitalMapPart across = PartOf({{-5, 4}, {15, 4}, {15, 6}, {-5, 6}}); // no vertex inside the other
    const CDigitalMapPart apart = PartOf({{20, 20}, {30, 20}, {30, 30}});
    // The hypotenuse lies on x + y = 38, and the square's nearest corner, (10,10), sums to 20.
    const CDigitalMapPart nearby = PartOf({{8, 30}, {30, 30}, {30, 8}});       // bounds overlap, rings do not
    EXPECT_TRUE(square.Overlaps(inner));
    EXPECT_TRUE(inner.Overlaps(square));
    EXPECT_TRUE(square.Overlaps(across));
    EXPECT_FALSE(square.Overlaps(apart));
    EXPECT_FALSE(square.Overlaps(nearby));
    EXPECT_EQ(inner.CountPointsInside(square), 3);
    EXPECT_EQ(across.CountPointsInside(square), 0);
    EXPECT_TRUE(square.ContainsAllPoints(inner));
    EXPECT_FALSE(square.ContainsAllPoints(across));
    // An empty part holds no points, so it is contained vacuously.
    EXPECT_TRUE(square.ContainsAllPoints(CDigitalMapPart()));
}

TEST(DigitalMapPart, CentroidTruncatesTowardZero)
{
    // 4/3 and 5/3 truncate to 1. The negatives give -1, not the floor value -2.
    EXPECT_EQ(PartOf({{0, 0}, {1, 1}, {3, 4}}).GetCentroid(), (CGroundPoint{1, 1}));
    EXPECT_EQ(PartOf({{0, 0}, {-1, -1}, {-3, -4}}).GetCentroid(), (CGroundPoint{-1, -1}));
    // Two INT32_MAX coordinates sum past 32 bits, yet the centroid still comes out exact.
    EXPECT_EQ(PartOf({{INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX}}).GetCentroid(),
              (CGroundPoint{INT32_MAX, INT32_MAX}));
    // An empty part gives the default point rather than dividing by zero.
    EXPECT_EQ(CDigitalMapPart().GetCentroid(), CGroundPoint());
}

TEST(DigitalMapPart, JoinReversedAppendsTheSecondBackwards)
{
    const CDigitalMapPart joined =
        CDigitalMapPart::JoinReversed(PartOf({{0, 0}, {1, 0}}), PartOf({{5, 5}, {6, 6}, {7, 7}}));
    ASSERT_EQ(joined.GetCount(), 5);
    // The first part's two points come first. Then the second part follows from {7,7} back to
    // {5,5}, at indices 2 to 4.
    EXPECT_EQ(joined[2], (CDigitalMapPoint{7, 7}));
    EXPECT_EQ(joined[4], (CDigitalMapPoint{5, 5}));
    EXPECT_EQ(joined.GetBounds(), (CMapRect{0, 7, 7, 0, 0}));
}

} // namespace

} // namespace digital_map_part_test
