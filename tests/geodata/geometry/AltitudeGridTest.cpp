// The altitude grid read from real files in a temporary folder.
#include "geodata/geometry/AltitudeGrid.h"

#include "support/AltitudeFileWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace altitude_grid_test {

namespace {

constexpr int kYMin = 1000;
constexpr int kYStep = 100;

// Three rows 100 apart; the last row starts one step further east.
std::string SmallGridBytes()
{
    return AltitudeFileBytes(kYMin, kYMin + 2 * kYStep, kYStep,
                             {MakeAltitudeRow(0, 10, {100, 200, 300}),
                              MakeAltitudeRow(0, 10, {401, 500, -600}),
                              MakeAltitudeRow(10, 10, {700, 800})});
}

struct QueryCase {
    int x;
    int y;
    int altitude;
};

TEST(AltitudeGrid, InterpolatesBetweenSamplesAndRows)
{
    TempFolder folder;
    CAltitudeGrid grid;
    grid.Load(folder.Write(CAltitudeGrid::FileName, SmallGridBytes()).c_str());
    ASSERT_EQ(grid.GetRowCount(), 3);
    const QueryCase cases[] = {
        {10, 1100, 500},   // exactly on a sample
        {0, 1000, 100},
        {20, 1000, 300},   // a row's xMax gives its last sample
        {5, 1000, 150},    // half-way between samples
        {0, 1050, 250},    // half-way between rows: (100 + 401) / 2 = 250.5 truncated
        {20, 1050, -150},  // (300 - 600) / 2
        {25, 1050, 0},     // beyond both rows
        {20, 1150, 100},   // (-600 + 800) / 2
        {0, 1150, 200},    // row 2 starts east of x: (401 + 0) / 2 = 200.5 truncated
        {20, 1175, 450},   // (-600 + 3 * 800) / 4
        {10, 1200, 0},     // y equal to yMax
        {10, 999, 0},      // south of the grid
        {-1, 1000, 0},     // west of the row
        {INT_MIN, INT_MAX, 0},
        {INT_MAX, 1000, 0},
    };
    for (const QueryCase& c : cases) {
        EXPECT_EQ(grid.GetAltitude(c.x, c.y), c.altitude) << c.x << ", " << c.y;
    }
}

TEST(AltitudeGrid, TheHighestAltitudeBoundsEveryQuery)
{
    struct Case {
        const char* name;
        std::string bytes;
        int highest;
    };
    const Case cases[] = {
        {"small", SmallGridBytes(), 800}, // in the last row
        {"below sea level", AltitudeFileBytes(0, 10, 10, {MakeAltitudeRow(0, 10, {-5, -7}),
                                                          MakeAltitudeRow(0, 10, {-1})}), 0},
        {"truncated", SmallGridBytes().substr(0, 30), 0},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        CAltitudeGrid grid;
        grid.Load(folder.Write(std::string(c.name) + ".dat", c.bytes).c_str());
        EXPECT_EQ(grid.GetHighestAltitude(), c.highest) << c.name;
    }
}

TEST(AltitudeGrid, NegativeResultsTruncateTowardZero)
{
    TempFolder folder;
    CAltitudeGrid grid;
    grid.Load(folder.Write("a.dat", AltitudeFileBytes(0, 10, 10, {MakeAltitudeRow(0, 10, {-101}),
                                                                   MakeAltitudeRow(0, 10, {0})}))
                  .c_str());
    EXPECT_EQ(grid.GetAltitude(0, 5), -50);
}

TEST(AltitudeGrid, LastRowFallsTowardZeroWhenTheRangeEndsBetweenRows)
{
    TempFolder folder;
    CAltitudeGrid grid;
    // yMax 1250 is not on a row: the rows are 1000, 1100 and 1200.
    grid.Load(folder.Write("a.dat", AltitudeFileBytes(1000, 1250, 100,
                                                      {MakeAltitudeRow(0, 10, {1}), MakeAltitudeRow(0, 10, {2}),
                                                       MakeAltitudeRow(0, 10, {400})}))
                  .c_str());
    ASSERT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetAltitude(0, 1225), 300);
}

TEST(AltitudeGrid, MeanAltitudeWindow)
{
    TempFolder folder;
    // 5 rows of 5 samples, step 10 in both directions; sample value = 10 * row + column.
    std::vector<AltitudeFileRow> rows;
    for (int r = 0; r < 5; ++r) {
        std::vector<int16_t> samples;
        for (int c = 0; c < 5; ++c) {
            samples.push_back(static_cast<int16_t>(10 * r + c));
        }
        rows.push_back(MakeAltitudeRow(0, 10, samples));
    }
    CAltitudeGrid grid;
    grid.Load(folder.Write("a.dat", AltitudeFileBytes(0, 40, 10, rows)).c_str());
    const struct {
        int x, y, size, mean;
    } cases[] = {
        {20, 20, 19, 22},  // smaller than 2 steps: one sample
        {20, 20, 20, 22},  // 3 x 3 around the centre: mean is the centre
        {0, 0, 20, 5},     // clipped to 2 x 2: (0 + 1 + 10 + 11) / 4
        {40, 40, 40, 33},  // clipped to 3 x 3 in the corner: rows 2..4, columns 2..4
        {20, 20, 1000, 22},
        {200, 20, 20, 0},  // far east of every row: no sample counted
        {20, 20, -50, 0},  // negative window
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid.GetMeanAltitude(c.x, c.y, c.size), c.mean) << c.x << ", " << c.y << " size " << c.size;
    }
}

TEST(AltitudeGrid, RowWithoutStepHasNoSamples)
{
    TempFolder folder;
    AltitudeFileRow empty;
    empty.xMin = 0;
    empty.xMax = 100;
    empty.xStep = 0; // the row ends after its three values
    CAltitudeGrid grid;
    grid.Load(folder.Write("a.dat", AltitudeFileBytes(0, 20, 10,
                                                      {MakeAltitudeRow(0, 10, {50, 60}), empty,
                                                       MakeAltitudeRow(0, 10, {70, 80})}))
                  .c_str());
    ASSERT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetAltitude(0, 10), 0);
    EXPECT_EQ(grid.GetAltitude(0, 0), 50);
    EXPECT_EQ(grid.GetAltitude(10, 15), 40); // (0 + 80) / 2: the third row was read in step
    EXPECT_EQ(grid.GetMeanAltitude(0, 10, 0), 0);
}

TEST(AltitudeGrid, BadFilesGiveAnEmptyGrid)
{
    TempFolder folder;
    const std::string good = SmallGridBytes();
    std::string wrongRowLength = AltitudeFileBytes(0, 10, 10, {MakeAltitudeRow(0, 10, {1, 2, 3})});
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short header", good.substr(0, 10)},
        {"truncated in a row header", good.substr(0, 12 + 12 + 6 + 6)},
        {"truncated in the samples", good.substr(0, good.size() - 1)},
        {"zero step", AltitudeFileBytes(0, 10, 0, {MakeAltitudeRow(0, 10, {1}), MakeAltitudeRow(0, 10, {1})})},
        {"negative step", AltitudeFileBytes(0, 10, -5, {MakeAltitudeRow(0, 10, {1})})},
        {"yMax below yMin", AltitudeFileBytes(10, 0, 10, {MakeAltitudeRow(0, 10, {1})})},
        {"absurd row count", AltitudeFileBytes(INT_MIN, INT_MAX, 1, {MakeAltitudeRow(0, 10, {1})})},
        {"absurd sample count", AltitudeFileBytes(0, 0, 1, {AltitudeFileRow{INT_MIN, INT_MAX, 1, {1, 2}}})},
        {"garbage", std::string(1000, '\xff')},
        {"one row short", wrongRowLength},
    };
    for (const auto& c : cases) {
        CAltitudeGrid grid;
        grid.Load(folder.Write("bad.dat", c.bytes).c_str());
        EXPECT_TRUE(grid.IsEmpty()) << c.name;
        EXPECT_EQ(grid.GetAltitude(0, 0), 0) << c.name;
        EXPECT_EQ(grid.GetAltitude(10, 1100), 0) << c.name;
        EXPECT_EQ(grid.GetMeanAltitude(0, 0, 100), 0) << c.name;
    }
}

TEST(AltitudeGrid, MissingFileAnswersZero)
{
    TempFolder folder;
    CAltitudeGrid grid;
    grid.Load(folder.File("missing.dat").c_str());
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.GetAltitude(0, 0), 0);
    EXPECT_EQ(grid.GetMeanAltitude(0, 0, 1000), 0);
    grid.Load(nullptr);
    EXPECT_TRUE(grid.IsEmpty());

    // Loading again replaces the grid; a failed load leaves it empty, not half-read.
    grid.Load(folder.Write("g.dat", SmallGridBytes()).c_str());
    EXPECT_EQ(grid.GetAltitude(10, 1100), 500);
    grid.Load(folder.Write("t.dat", SmallGridBytes().substr(0, 40)).c_str());
    EXPECT_EQ(grid.GetAltitude(10, 1100), 0);
}

} // namespace

} // namespace altitude_grid_test
