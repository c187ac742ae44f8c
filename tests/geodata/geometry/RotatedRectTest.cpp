// Ground rectangles, rotated rectangles and the segment crossing test.
#include "geodata/geometry/MapRect.h"
#include "geodata/geometry/RotatedRect.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace rotated_rect_test {

namespace {

struct PointCase {
    int x;
    int y;
    bool inside;
};

// SetRect takes left, top, right, bottom, so this rect spans x 0 to 20 and y 0 to 10. All four
// corners and the centre count as inside, and a point one unit past any side does not.
TEST(RotatedRect, ContainsIncludesEdgesOfAnAxisAlignedRect)
{
    CRotatedRect rect;
    rect.SetRect(0, 10, 20, 0);
    const PointCase cases[] = {
        {0, 0, true}, {20, 10, true}, {10, 5, true}, {0, 10, true}, {20, 0, true},
        {21, 5, false}, {-1, 5, false}, {10, 11, false}, {10, -1, false},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(rect.Contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
    }
}

TEST(RotatedRect, OrientedRectContainsAlongItsOwnAxes)
{
    // Corners are truncated to integers: 100 × 0.7071 = 70.7 puts corner 1 at (70, 70), and 50 ×
    // 0.7071 = 35.4 puts corner 3 at (35, -35).
    const CRotatedRect rect(0, 0, 0.7071067811865476, 0.7071067811865476, 100, 50);
    // The first side runs north-east, the second clockwise from it, to the south-east.
    EXPECT_EQ(rect.GetX(1), 70);
    EXPECT_EQ(rect.GetY(1), 70);
    EXPECT_EQ(rect.GetX(3), 35);
    EXPECT_EQ(rect.GetY(3), -35);
    // (60, 0) lies about 42.4 along each side, within both extents; (0, 35) falls on the wrong
    // side of the first edge.
    const PointCase cases[] = {
        {35, 0, true}, {-5, -5, false}, {70, 70, true}, {60, 0, true}, {0, 35, false}, {100, 100, false},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(rect.Contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
    }
    // Length and height are measured between the integer corners, not taken from the arguments: 70
    // × √2 ≈ 98.99 and 35 × √2 ≈ 49.50.
    EXPECT_NEAR(rect.GetLength(), 98.99, 0.01);
    EXPECT_NEAR(rect.GetHeight(), 49.50, 0.01);
    // The shorter side, 49.50, is truncated to 49.
    EXPECT_EQ(rect.GetMinSide(), 49);
}

TEST(RotatedRect, ContainsOnNationalGridDistancesNeedsNoNarrowArithmetic)
{
    // A 600 km rotated box in NZTM metres: its dot products are far beyond 32 bits.
    const CRotatedRect rect(1100000, 4800000, 0.6, 0.8, 600000, 300000);
    // The first side reaches (480000, 360000) from the origin and the second reaches (180000,
    // -240000), so this point at offset (330000, 60000) is the centre.
    EXPECT_TRUE(rect.Contains(1100000 + 240000 + 90000, 4800000 + 180000 - 120000));
    EXPECT_FALSE(rect.Contains(1100000 - 1000, 4800000));
    // This point lies 1000 past the far end of the first side in both coordinates, which is just
    // outside.
    EXPECT_FALSE(rect.Contains(1100000 + 480000 + 1000, 4800000 + 360000 + 1000));
}

struct RectCase {
    int left, top, right, bottom;
    bool intersects;
};

// Each case is checked through IntersectsRect on plain bounds and through Intersects in both
// orders, so all three paths must agree. Sharing the edge x = 10 counts as meeting; a gap of one
// does not.
TEST(RotatedRect, IntersectsRect)
{
    CRotatedRect probe;
    probe.SetRect(0, 10, 10, 0);
    const RectCase cases[] = {
        {20, 10, 30, 0, false},   // bounds apart
        {5, 20, 8, -20, true},    // crossing bar: no corner of either inside the other
        {2, 8, 8, 2, true},       // inside
        {-10, 20, 20, -10, true}, // around
        {10, 5, 20, -5, true},    // touching along the edge
        {11, 5, 20, -5, false},
    };
    for (const RectCase& c : cases) {
        CRotatedRect rect;
        rect.SetRect(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(rect.IntersectsRect(0, 10, 10, 0), c.intersects) << c.left << " " << c.top;
        EXPECT_EQ(rect.Intersects(probe), c.intersects) << c.left << " " << c.top;
        EXPECT_EQ(probe.Intersects(rect), c.intersects) << c.left << " " << c.top;
    }
}

TEST(RotatedRect, CrossingLikeAnXIntersectsThroughTheEdges)
{
    // Two long thin bars at +45 and -45 degrees crossing at their middles.
    const CRotatedRect a(0, 0, 0.7071067811865476, 0.7071067811865476, 1000, 10);
    const CRotatedRect b(0, 700, -0.7071067811865476, 0.7071067811865476, 1000, 10);
    // Neither bar has a corner inside the other, so Intersects can only find this overlap by edges
    // crossing.
    EXPECT_EQ(a.CountCornersInside(b), 0);
    EXPECT_EQ(b.CountCornersInside(a), 0);
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_TRUE(b.Intersects(a));
    // Shifted 2000 east, this bar clears a, whose corners reach only about 714 east.
    const CRotatedRect apart(2000, 700, -0.7071067811865476, 0.7071067811865476, 1000, 10);
    EXPECT_FALSE(a.Intersects(apart));
}

TEST(RotatedRect, CornersInside)
{
    CRotatedRect outer;
    outer.SetRect(0, 100, 100, 0);
    CRotatedRect inner;
    inner.SetRect(10, 90, 90, 10);
    CRotatedRect half;
    half.SetRect(50, 50, 150, -50);
    EXPECT_TRUE(outer.AllCornersInside(inner));
    EXPECT_FALSE(inner.AllCornersInside(outer));
    // Of half's corners (50, 50), (150, 50), (150, -50) and (50, -50), only the first lies in
    // outer.
    EXPECT_EQ(outer.CountCornersInside(half), 1);
}

// Separating-axis reference on exact integer rectangles: two convex quadrilaterals
// overlap (touching counts) unless an edge normal of one separates them.
bool ReferenceOverlap(const CRotatedRect& a, const CRotatedRect& b)
{
    // Every edge normal of both rectangles is tried as an axis; the parallel edges of a rectangle
    // repeat an axis, which does no harm.
    for (const CRotatedRect* r : {&a, &b}) {
        for (int i = 0; i < 4; ++i) {
            // (-dy, dx) is perpendicular to edge i; 64-bit arithmetic keeps every projection
            // exact.
            const int64_t nx = -(static_cast<int64_t>(r->GetY((i + 1) % 4)) - r->GetY(i));
            const int64_t ny = static_cast<int64_t>(r->GetX((i + 1) % 4)) - r->GetX(i);
            int64_t minA = INT64_MAX, maxA = INT64_MIN, minB = INT64_MAX, maxB = INT64_MIN;
            for (int k = 0; k < 4; ++k) {
                const int64_t pa = nx * a.GetX(k) + ny * a.GetY(k);
                const int64_t pb = nx * b.GetX(k) + ny * b.GetY(k);
                minA = std::min(minA, pa);
                maxA = std::max(maxA, pa);
                minB = std::min(minB, pb);
                maxB = std::max(maxB, pb);
            }
            // The comparison is strict, so projections that meet at one value do not separate, and
            // touching counts as overlap.
            if (maxA < minB || maxB < minA) {
                return false;
            }
        }
    }
    return true;
}

CRotatedRect RandomExactRect(std::mt19937& random)
{
    std::uniform_int_distribution<int> position(-120, 120);
    std::uniform_int_distribution<int> side(-60, 60);
    std::uniform_int_distribution<int> factor(1, 3);
    int a = 0, b = 0;
    // The side vector is redrawn until it is nonzero, so the rectangle never collapses to a point.
    while (a == 0 && b == 0) {
        a = side(random);
        b = side(random);
    }
    const int k = factor(random);
    const int x = position(random), y = position(random);
    // Second side clockwise at right angles to the first, k times as long.
    const int corners[8] = {x, y, x + a, y + b, x + a + k * b, y + b - k * a, x + k * b, y - k * a};
    CRotatedRect rect;
    rect.SetFromCorners(corners);
    return rect;
}

TEST(RotatedRect, IntersectsAgreesWithSeparatingAxes)
{
    // A fixed seed makes every run draw the same pairs, so the pair number in a failure can be
    // reproduced.
    std::mt19937 random(20261212);
    int overlapping = 0;
    for (int n = 0; n < 3000; ++n) {
        const CRotatedRect a = RandomExactRect(random);
        const CRotatedRect b = RandomExactRect(random);
        const bool expected = ReferenceOverlap(a, b);
        overlapping += expected;
        ASSERT_EQ(a.Intersects(b), expected) << "pair " << n;
        ASSERT_EQ(b.Intersects(a), expected) << "pair " << n;
    }
    // Both outcomes must be well represented for the comparison to mean anything.
    EXPECT_GT(overlapping, 300);
    EXPECT_LT(overlapping, 2700);
}

TEST(RotatedRect, BoundsAndCentre)
{
    CRotatedRect rect;
    // The pairs are (north, east), so the corners sit at east 0, 10, 20 and 10, forming a diamond
    // around (10, 10).
    rect.SetFromPointArray({{10, 0}, {20, 10}, {10, 20}, {0, 10}}); // (north, east)
    const CMapRect bounds = rect.GetBounds();
    EXPECT_EQ(bounds, (CMapRect{0, 20, 20, 0, 0}));
    EXPECT_EQ(*rect.GetCentre(), (CGroundPoint{10, 10}));
    EXPECT_TRUE(rect.Contains(10, 10));
    // Fewer than four points are rejected with std::out_of_range.
    EXPECT_THROW(rect.SetFromPointArray({{1, 2}, {3, 4}, {5, 6}}), std::out_of_range);

    CRotatedRect negative;
    negative.SetRect(-5, 0, 0, -3);
    // CGroundPoint lists north first: north is (0 + -3) / 2 and east is (-5 + 0) / 2.
    EXPECT_EQ(*negative.GetCentre(), (CGroundPoint{-1, -2})); // -1.5 and -2.5 truncated toward zero
}

TEST(RotatedRect, InflateMovesEverySideOutwards)
{
    CRotatedRect rect;
    rect.SetRect(0, 100, 200, 0);
    rect.Inflate(10);
    // Corners run clockwise from the top-left: (left, top), (right, top), (right, bottom), (left,
    // bottom), each moved 10 outward.
    const int expected[8] = {-10, 110, 210, 110, 210, -10, -10, -10};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rect.GetX(i), expected[2 * i]) << i;
        EXPECT_EQ(rect.GetY(i), expected[2 * i + 1]) << i;
    }
    EXPECT_TRUE(rect.Contains(-10, -10));
    // The new west edge at -10 is included, and one unit past it is not.
    EXPECT_FALSE(rect.Contains(-11, 50));

    CRotatedRect point;
    point.SetRect(5, 5, 5, 5);
    point.Inflate(10); // no direction to inflate along: unchanged, no NaN corners
    EXPECT_EQ(point.GetX(0), 5);
    EXPECT_EQ(point.GetY(2), 5);
}

TEST(MapRect, CentreTruncatesTowardZero)
{
    const CMapRect rect{-5, 10, 0, 0, 2};
    // East is (-5 + 0) / 2 = -2.5, which becomes -2, and north is (10 + 0) / 2 = 5; north is
    // listed first.
    EXPECT_EQ(rect.GetCenter(), (CGroundPoint{5, -2}));
    EXPECT_EQ(rect.GetBottomLeft(), (CGroundPoint{0, -5}));
    const CMapRect wide{2000000000, 2000000000, 2100000000, 1900000000, 0};
    // Left plus right is 4.1 billion, past the 32-bit limit, so the expected 2050000000 east shows
    // the centre is found without overflowing that sum.
    EXPECT_EQ(wide.GetCenter(), (CGroundPoint{1950000000, 2050000000}));
    CMapRect cleared = rect;
    cleared.Clear();
    // Clear leaves the rect equal to a default-constructed one.
    EXPECT_EQ(cleared, CMapRect{});
}

struct SegmentCase {
    int x1, y1, x2, y2, x3, y3, x4, y4;
    bool crosses;
};

TEST(SegmentsIntersect, Cases)
{
    // Touching at an end or forming a T counts as crossing, but collinear overlap does not. In the
    // last case the lines meet at about east 1571429, past the second segment's end at 1400000.
    const SegmentCase cases[] = {
        {0, 0, 10, 10, 0, 10, 10, 0, true},      // X
        {0, 0, 10, 0, 10, 0, 10, 10, true},      // touching at an end
        {0, 0, 10, 0, 5, 0, 5, 10, true},        // T
        {0, 0, 10, 0, 0, 1, 10, 1, false},       // parallel
        {0, 0, 10, 0, 5, 0, 15, 0, false},       // collinear overlap counts as parallel
        {0, 0, 10, 10, 11, 11, 20, 0, false},    // the lines cross outside the segments
        {0, 0, 10, 0, 11, -5, 11, 5, false},
        // Whole-grid coordinate differences: products far beyond 32 bits.
        {0, 0, 2000000, 2000000, 0, 2000000, 2000000, 0, true},
        {1000000, 5000000, 2000000, 6000000, 1000000, 6000000, 1400000, 5700000, false},
    };
    for (const SegmentCase& c : cases) {
        EXPECT_EQ(SegmentsIntersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4), c.crosses)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " / " << c.x3 << "," << c.y3;
    }
}

} // namespace

} // namespace rotated_rect_test
