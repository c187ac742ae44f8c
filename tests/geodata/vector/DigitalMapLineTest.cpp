// Lines gathered over segments: the closing copy, joins, clips to segment
// rectangles and the join of every piece back into whole lines.
#include "geodata/vector/DigitalMapLine.h"
#include "geodata/vector/DigitalMapLineList.h"
#include "geodata/vector/JoinLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace digital_map_line_test {

namespace {

using Points = std::vector<CDigitalMapPoint>;

CDigitalMapPart PartOf(const Points& points)
{
    CDigitalMapPart part(static_cast<int32_t>(points.size()));
    std::copy(points.begin(), points.end(), part.MutablePoints());
    part.RecomputeBounds();
    return part;
}

CDigitalMapLine LineOf(const Points& points)
{
    CDigitalMapLine line;
    for (const CDigitalMapPoint& p : points)
        line.AddPoint(p.x, p.y);
    return line;
}

std::vector<Points> LinesOf(const CDigitalMapLineList& list)
{
    std::vector<Points> lines;
    for (const CDigitalMapLine& line : list.Lines())
        lines.push_back(line.Points());
    return lines;
}

CDigitalMapLineList ListOf(const std::vector<Points>& lines)
{
    CDigitalMapLineList list;
    for (const Points& points : lines)
        list.AddOpenPart(PartOf(points));
    return list;
}

TEST(DigitalMapLine, ClosingCopyOfAPart)
{
    EXPECT_EQ(CDigitalMapLine(PartOf({{0, 0}, {10, 0}, {10, 10}})).Points(), (Points{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
    EXPECT_EQ(CDigitalMapLine(PartOf({{0, 0}, {10, 0}, {10, 10}, {0, 0}})).Points(),
              (Points{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
    EXPECT_TRUE(CDigitalMapLine(CDigitalMapPart()).IsEmpty());
    EXPECT_EQ(CDigitalMapLine::FromOpenPart(PartOf({{0, 0}, {10, 0}})).Points(), (Points{{0, 0}, {10, 0}}));
    const CDigitalMapLine line = LineOf({{5, -3}, {-2, 8}, {4, 1}});
    EXPECT_EQ(line.GetBounds(), (CMapRect{-2, 8, 5, -3, 0}));
}

TEST(DigitalMapLine, EndsTouchAndLengthsUseWideArithmetic)
{
    const CDigitalMapLine low = LineOf({{INT32_MIN, 0}, {0, 0}});
    const CDigitalMapLine high = LineOf({{INT32_MAX, 0}, {5, 5}});
    // 32-bit differences would wrap these far ends into neighbours.
    EXPECT_FALSE(low.EndsTouch(high, 1));
    EXPECT_EQ(LineOf({{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}}).GetSquaredLengthSum(), INT64_MAX);
    EXPECT_EQ(LineOf({{0, 0}, {3, 4}, {3, 0}}).GetSquaredLengthSum(), 25 + 16);
    EXPECT_TRUE(LineOf({{0, 0}, {9, 9}}).EndsTouch(LineOf({{10, 8}, {20, 20}}), 1));
    EXPECT_FALSE(LineOf({{0, 0}, {9, 9}}).EndsTouch(LineOf({{10, 8}, {20, 20}}), 0));
    EXPECT_FALSE(CDigitalMapLine().EndsTouch(LineOf({{0, 0}}), 5));
    EXPECT_FALSE(LineOf({{0, 0}}).EndsTouch(CDigitalMapLine(), 5));
}

TEST(JoinLines, EachPairOfEnds)
{
    struct Case {
        Points a, b;
        int tolerance;
        Points joined;
    } cases[] = {
        {{{0, 0}, {5, 0}}, {{9, 9}, {5, 0}}, 0, {{0, 0}, {5, 0}, {9, 9}}},                 // last-last
        {{{5, 0}, {0, 0}}, {{5, 0}, {9, 9}}, 0, {{0, 0}, {5, 0}, {9, 9}}},                 // first-first
        {{{5, 0}, {0, 0}}, {{9, 9}, {5, 0}}, 0, {{9, 9}, {5, 0}, {0, 0}}},                 // first-last
        {{{0, 0}, {5, 0}}, {{5, 0}, {9, 9}, {12, 3}}, 0, {{0, 0}, {5, 0}, {9, 9}, {12, 3}}}, // last-first
        {{{0, 0}, {5, 0}}, {{6, 1}, {9, 9}}, 1, {{0, 0}, {5, 0}, {9, 9}}},                 // within tolerance
        {{{0, 0}, {5, 0}}, {{6, 1}, {9, 9}}, 0, {}},                                       // apart
        {{{0, 0}}, {{0, 0}, {3, 3}}, 0, {{0, 0}, {3, 3}}},                                 // one-point line
        {{}, {{0, 0}, {3, 3}}, 0, {}},                                                     // empty line
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinLines(LineOf(c.a), LineOf(c.b), c.tolerance)->Points(), c.joined);
}

TEST(DigitalMapLineList, ClipAtXKeepsEitherSide)
{
    CDigitalMapLineList east = ListOf({{{0, 0}, {10, 10}}});
    east.ClipAtX(5, true);
    EXPECT_EQ(LinesOf(east), (std::vector<Points>{{{5, 5}, {10, 10}}}));
    CDigitalMapLineList west = ListOf({{{0, 0}, {10, 10}}});
    west.ClipAtX(5, false);
    EXPECT_EQ(LinesOf(west), (std::vector<Points>{{{0, 0}, {5, 5}}}));
    // A line that leaves the kept side and comes back is cut in two.
    CDigitalMapLineList twice = ListOf({{{0, 0}, {10, 2}, {10, 8}, {0, 10}}});
    twice.ClipAtX(4, false);
    EXPECT_EQ(LinesOf(twice), (std::vector<Points>{{{0, 0}, {4, 1}}, {{4, 9}, {0, 10}}}));
    // A point exactly on the cut is not doubled when the line comes back in.
    CDigitalMapLineList onCut = ListOf({{{0, 0}, {4, 0}, {8, 0}}});
    onCut.ClipAtX(4, true);
    EXPECT_EQ(LinesOf(onCut), (std::vector<Points>{{{4, 0}, {8, 0}}}));
}

TEST(DigitalMapLineList, EachClipReversesTheLines)
{
    CDigitalMapLineList list = ListOf({{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}, {{5, 5}, {6, 6}}});
    list.ClipAtX(0, true);
    EXPECT_EQ(LinesOf(list), (std::vector<Points>{{{5, 5}, {6, 6}}, {{3, 3}, {4, 4}}, {{1, 1}, {2, 2}}}));
    list.ClipAtY(100, true);
    EXPECT_EQ(LinesOf(list), (std::vector<Points>{{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}, {{5, 5}, {6, 6}}}));
}

TEST(DigitalMapLineList, KeepingTheSouthSideNeedsAPartStrictlySouth)
{
    // Touching the cut from the north: dropped when keeping the south side.
    CDigitalMapLineList south = ListOf({{{0, 5}, {10, 8}}});
    south.ClipAtY(5, true);
    EXPECT_EQ(south.GetCount(), 0);
    // Touching it from the east when keeping the west: a piece of the touching point.
    CDigitalMapLineList west = ListOf({{{5, 0}, {8, 10}}});
    west.ClipAtX(5, false);
    EXPECT_EQ(LinesOf(west), (std::vector<Points>{{{5, 0}, {5, 0}}}));
    // The mirror cases keep their pieces.
    CDigitalMapLineList north = ListOf({{{0, 5}, {10, 2}}});
    north.ClipAtY(5, false);
    EXPECT_EQ(LinesOf(north), (std::vector<Points>{{{0, 5}, {0, 5}}}));
}

TEST(DigitalMapLineList, ClipToRectLeavesALineInsideAlone)
{
    CDigitalMapLineList list = ListOf({{{2, 2}, {8, 8}}, {{3, 9}, {7, 1}}});
    EXPECT_FALSE(list.ClipToRect({0, 10, 10, 0, 0}));
    EXPECT_EQ(LinesOf(list), (std::vector<Points>{{{2, 2}, {8, 8}}, {{3, 9}, {7, 1}}}));
    EXPECT_TRUE(list.ClipToRect({0, 10, 5, 0, 0}));
    EXPECT_EQ(list.GetBounds(), (CMapRect{2, 9, 8, 1, 0})); // clipping leaves the bounds
}

TEST(DigitalMapLineList, ClippedPiecesLieInTheRectangleWithCrossingsOnItsEdges)
{
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        // Negative coordinates too: crossings round half up, not toward zero.
        const int32_t offset = round % 2 == 0 ? 0 : -5000;
        std::uniform_int_distribution<int32_t> coordinate(offset, offset + 1000);
        const CMapRect rect{offset + 300, offset + 700, offset + 600, offset + 250, 0};
        std::vector<Points> input(4);
        for (Points& points : input)
            for (int i = 0; i < 8; ++i)
                points.push_back({coordinate(random), coordinate(random)});
        CDigitalMapLineList list = ListOf(input);
        list.ClipToRect(rect);
        for (const CDigitalMapLine& line : list.Lines()) {
            for (const CDigitalMapPoint& p : line.Points()) {
                ASSERT_TRUE(p.x >= rect.left && p.x <= rect.right && p.y >= rect.bottom && p.y <= rect.top)
                    << p.x << ", " << p.y << " round " << round;
                bool original = false;
                for (const Points& points : input)
                    original = original || std::find(points.begin(), points.end(), p) != points.end();
                const bool onEdge = p.x == rect.left || p.x == rect.right || p.y == rect.bottom || p.y == rect.top;
                EXPECT_TRUE(original || onEdge) << p.x << ", " << p.y;
            }
        }
    }
}

TEST(DigitalMapLineList, JoinAllJoinsTouchingEndsAndDropsShortPieces)
{
    CDigitalMapLineList list = ListOf({
        {{20, 0}, {30, 0}},
        {{100, 100}, {102, 100}}, // squared length 4: dropped
        {{0, 0}, {10, 0}},
        {{10, 0}, {20, 0}},
        {{31, 1}, {40, 5}},       // joins within one unit
        {},                       // an empty part never touches
    });
    list.JoinAll();
    EXPECT_EQ(LinesOf(list), (std::vector<Points>{{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 5}}}));
}

// A polyline cut into the pieces of a 13 x 13 block of segments, as a series
// gathers one feature's outline, comes back whole from JoinAll.
TEST(DigitalMapLineList, PiecesOfThirteenByThirteenSegmentsJoinIntoTheLine)
{
    constexpr int32_t kSize = 1000;
    auto offEdges = [](int32_t v) { return v % kSize >= 12 && v % kSize <= kSize - 12; };
    for (unsigned seed : {3u, 17u, 2024u}) {
        std::mt19937 random(seed);
        // x rises by 20..150 per step and y moves at most three times that, so
        // non-adjacent vertices lie far apart and no two crossings of an edge meet.
        Points vertices{{40, 6500}};
        while (vertices.back().x < 12800) {
            const CDigitalMapPoint last = vertices.back();
            CDigitalMapPoint next;
            do {
                // Wander about a wave through every row of segments.
                const int32_t dx = 20 + static_cast<int32_t>(random() % 131);
                const int32_t wave = 6500 + static_cast<int32_t>(6000 * std::sin(last.x / 1200.0));
                const int32_t noise = static_cast<int32_t>(random() % (2 * dx + 1)) - dx;
                const int32_t dy = std::clamp(wave - last.y + noise, -3 * dx, 3 * dx);
                next = {last.x + dx, std::clamp(last.y + dy, 100, 12900)};
            } while (!offEdges(next.x) || !offEdges(next.y) || std::abs(next.y - last.y) > 3 * (next.x - last.x));
            vertices.push_back(next);
        }
        const CDigitalMapPart part = PartOf(vertices);

        CDigitalMapLineList result;
        for (int row = 0; row < 13; ++row) {
            for (int column = 0; column < 13; ++column) {
                CDigitalMapLineList segment;
                segment.AddOpenPart(part);
                const CMapRect rect{column * kSize, (row + 1) * kSize, (column + 1) * kSize, row * kSize, 0};
                ASSERT_TRUE(segment.ClipToRect(rect));
                for (const CDigitalMapLine& piece : segment.Lines())
                    result.AddLineCopy(piece);
            }
        }
        ASSERT_GT(result.GetCount(), 40);
        result.JoinAll();
        ASSERT_EQ(result.GetCount(), 1) << "seed " << seed;

        Points kept;
        for (const CDigitalMapPoint& p : result.GetAt(0).Points())
            if (std::find(vertices.begin(), vertices.end(), p) != vertices.end())
                kept.push_back(p);
        if (kept.front() != vertices.front())
            std::reverse(kept.begin(), kept.end());
        EXPECT_EQ(kept, vertices) << "seed " << seed;
    }
}

} // namespace

} // namespace digital_map_line_test
