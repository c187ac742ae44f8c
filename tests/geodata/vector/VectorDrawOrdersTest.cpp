// The draw orders of folder series by scale and detail level, of packed
// series by detail level and print mode, and of the raster overlay.
#include "geodata/vector/VectorDrawOrders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace vector_draw_orders_test {

namespace {

using tarnwick::FolderSeriesDrawOrder;
using tarnwick::FormatVectorDrawSteps;
using tarnwick::PackedSeriesDrawOrder;
using tarnwick::ParseVectorDrawSteps;
using tarnwick::VectorDrawOrder;
using tarnwick::VectorDrawStep;

// Builds expected steps with the same parser as the orders, so comparisons do not depend on text
// layout; at(0) throws if the text holds no step.
VectorDrawStep Step(const char* text)
{
    return ParseVectorDrawSteps(text).at(0);
}

// Returns the index of the first equal step at or after from, or -1 when there is none. A step
// repeated in the order is found only at its first place.
ptrdiff_t Find(const VectorDrawOrder& order, const char* step, ptrdiff_t from = 0)
{
    const auto it = std::find(order.begin() + from, order.end(), Step(step));
    return it == order.end() ? -1 : it - order.begin();
}

// True if any step, S or B, names the code, whatever its variant.
bool HasCode(const VectorDrawOrder& order, int code)
{
    return std::any_of(order.begin(), order.end(), [code](const VectorDrawStep& s) { return s.code == code; });
}

// At 1:50,000 and level 2 the order has 219 steps, with GRID at index 61 between S322/0 and
// B2009/0. Level 4 gives the same list.
TEST(VectorDrawOrders, FolderOrderAtOneToFiftyThousand)
{
    const VectorDrawOrder order = FolderSeriesDrawOrder(50000, 2);
    ASSERT_EQ(order.size(), 219u);
    EXPECT_EQ(order.front(), Step("S2015/0"));
    EXPECT_EQ(order.back(), Step("B3027/0"));
    const ptrdiff_t grid = Find(order, "GRID");
    EXPECT_EQ(grid, 61);
    EXPECT_EQ(order[60], Step("S322/0"));
    EXPECT_EQ(order[62], Step("B2009/0"));
    EXPECT_EQ(FolderSeriesDrawOrder(50000, 4), order);
    // Covers indices 121 to 125, five steps, because the end iterator is exclusive.
    EXPECT_EQ(FormatVectorDrawSteps(VectorDrawOrder(order.begin() + 121, order.begin() + 126)),
              "B28/0 S2014/3 S2014/0 S2014/1 B2013/0");
}

TEST(VectorDrawOrders, OtherScalesChangeTheBaseList)
{
    // 1:25,000 is "any other scale": no steps for these six area codes.
    const VectorDrawOrder other = FolderSeriesDrawOrder(25000, 2);
    for (int code : {317, 314, 316, 315, 326, 303})
        EXPECT_FALSE(HasCode(other, code)) << code;
    // Eight groups of steps drop out at 1:25,000: 6 + 4 + 3 + 6 + 3 + 9 + 16 + 6 = 53, leaving
    // 166.
    EXPECT_EQ(other.size(), 219u - 6 - 4 - 3 - 6 - 3 - 9 - 16 - 6);
    EXPECT_EQ(other[Find(other, "S2024/1")], Step("S2024/1"));

    const VectorDrawOrder tenThousand = FolderSeriesDrawOrder(10000, 3);
    // At 1:10,000 and level 3, fixed positions are pinned, and the order must end with the six
    // steps formatted below.
    EXPECT_EQ(tenThousand[12], Step("S3006/1"));
    EXPECT_EQ(tenThousand[21], Step("B316/6"));
    EXPECT_EQ(FormatVectorDrawSteps(VectorDrawOrder(tenThousand.end() - 6, tenThousand.end())),
              "B3024/0 S3016/0 S3020/0 S3026/0 S3022/0 B3027/1");

    const VectorDrawOrder twenty = FolderSeriesDrawOrder(20000, 2);
    // S2070/3 must be followed directly by S2070/0 and then S2070/1.
    const ptrdiff_t casing = Find(twenty, "S2070/3");
    ASSERT_GE(casing, 0);
    EXPECT_EQ(twenty[static_cast<size_t>(casing) + 1], Step("S2070/0"));
    EXPECT_EQ(twenty[static_cast<size_t>(casing) + 2], Step("S2070/1"));
    // 1:20,000 has no step of code 2009 at all.
    EXPECT_FALSE(HasCode(twenty, 2009));

    const VectorDrawOrder million = FolderSeriesDrawOrder(1000000, 2);
    EXPECT_FALSE(HasCode(million, 340)); // step 41 removed
    EXPECT_FALSE(HasCode(million, 321));
    // 1:1,000,000 keeps code 2009, but at variant 7.
    EXPECT_GE(Find(million, "B2009/7"), 0);
    // Each smaller scale is checked for one step of its own.
    EXPECT_GE(Find(FolderSeriesDrawOrder(2000000, 2), "S2140/3"), 0);
    EXPECT_GE(Find(FolderSeriesDrawOrder(500000, 2), "S2090/3"), 0);
    EXPECT_GE(Find(FolderSeriesDrawOrder(250000, 2), "S203/0"), 0);
}

TEST(VectorDrawOrders, ZoomedOutFolderSegmentsSwapTheScrubSymbol)
{
    // At each of four scales, level 0 puts S5333/0 exactly where level 2 has S308/0. It has no
    // code-141 step right after S304/0, and it is one step shorter. Level 1 equals level 0.
    for (double scale : {50000.0, 10000.0, 25000.0, 250000.0}) {
        const VectorDrawOrder level0 = FolderSeriesDrawOrder(scale, 0);
        const VectorDrawOrder level2 = FolderSeriesDrawOrder(scale, 2);
        EXPECT_EQ(Find(level0, "S308/0"), -1) << scale;
        EXPECT_EQ(Find(level0, "S5333/0"), Find(level2, "S308/0")) << scale;
        const ptrdiff_t scrub = Find(level0, "S304/0");
        ASSERT_GE(scrub, 0);
        EXPECT_NE(level0[static_cast<size_t>(scrub) + 1].code, 141) << scale;
        EXPECT_EQ(level0.size() + 1, level2.size()) << scale;
        EXPECT_EQ(FolderSeriesDrawOrder(scale, 1), level0) << scale;
    }
    // 1:20,000 makes no such swap: level 0 and level 2 are equal.
    EXPECT_EQ(FolderSeriesDrawOrder(20000, 0), FolderSeriesDrawOrder(20000, 2));
}

TEST(VectorDrawOrders, PackedOrders)
{
    // Level 2 without print has 179 steps. B5029/0 and B169/0 each appear twice in a row, so Find
    // would return only the first of each pair.
    const VectorDrawOrder order = PackedSeriesDrawOrder(2, false);
    ASSERT_EQ(order.size(), 179u);
    EXPECT_EQ(order[60], Step("B5029/0"));
    EXPECT_EQ(order[61], Step("B5029/0"));
    EXPECT_EQ(order[141], Step("B169/0"));
    EXPECT_EQ(order[142], Step("B169/0"));
    EXPECT_EQ(order[67], Step("GRID"));

    const VectorDrawOrder printed = PackedSeriesDrawOrder(2, true);
    // Print mode adds four variant-3 steps at level 2 that are absent without it. At levels 0 and
    // 1 the flag makes no difference, and level 4 with print also has S2029/3.
    for (const char* step : {"S2024/3", "S2025/3", "S2028/3", "S2029/3"}) {
        EXPECT_GE(Find(printed, step), 0) << step;
        EXPECT_EQ(Find(order, step), -1) << step;
    }
    EXPECT_EQ(PackedSeriesDrawOrder(0, true), PackedSeriesDrawOrder(0, false));
    EXPECT_EQ(PackedSeriesDrawOrder(1, true), PackedSeriesDrawOrder(1, false));
    EXPECT_GE(Find(PackedSeriesDrawOrder(4, true), "S2029/3"), 0);

    // Level 3 has one step more than level 2: 180 against 179.
    const VectorDrawOrder level3 = PackedSeriesDrawOrder(3, false);
    EXPECT_EQ(level3[15], Step("B4035/0"));
    EXPECT_EQ(level3[16], Step("S4200/0"));
    EXPECT_EQ(level3.size(), 180u);
    EXPECT_EQ(FormatVectorDrawSteps(VectorDrawOrder(level3.end() - 6, level3.end())),
              "B5107/0 B5116/0 B5115/0 B5104/0 B5118/0 B5121/0");

    // Level 0 has no code 2031 and ends with B5407/0; level 1 differs from it at index 22.
    const VectorDrawOrder level0 = PackedSeriesDrawOrder(0, false);
    EXPECT_EQ(level0.back(), Step("B5407/0"));
    EXPECT_EQ(level0[22], Step("B4039/0"));
    EXPECT_FALSE(HasCode(level0, 2031));
    const VectorDrawOrder level1 = PackedSeriesDrawOrder(1, false);
    EXPECT_EQ(level1[22], Step("B4036/0"));
    EXPECT_EQ(level1[23], Step("B4038/0"));
}

TEST(VectorDrawOrders, OverlayOrder)
{
    // The overlay order takes no arguments and is one fixed list, including variants 14 and 15 of
    // code 26.
    EXPECT_EQ(FormatVectorDrawSteps(tarnwick::OverlayDrawOrder()),
              "B173/6 S93/3 B23/2 B154/2 B27/2 B2160/0 B2159/0 B26/14 B26/15 S2150/0 S2151/0 B55/3 B2158/0 "
              "S2152/0 S2154/0 S2155/0 B2156/0 S2157/0");
}

TEST(VectorDrawOrders, StepsParseAndRefuseGarbage)
{
    // Leading, trailing and repeated spaces are ignored. The formatted text joins steps with
    // single spaces and has no trailing one.
    EXPECT_EQ(FormatVectorDrawSteps(ParseVectorDrawSteps("  S1/2   B33/0 GRID ")), "S1/2 B33/0 GRID");
    // Rejected in turn: an unknown kind letter, a missing slash, a missing code, a non-digit code,
    // a negative variant, and GRID followed by more letters.
    for (const char* bad : {"X1/2", "S12", "S/2", "Sa/1", "B1/-1", "GRIDS"})
        EXPECT_THROW(ParseVectorDrawSteps(bad), std::invalid_argument) << bad;
}

} // namespace

} // namespace vector_draw_orders_test
