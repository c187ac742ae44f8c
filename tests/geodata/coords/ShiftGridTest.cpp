// The datum shift grid: the embedded cells, their layout and the bilinear
// interpolation with its edges.
#include "geodata/coords/ShiftGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace shift_grid_test {

namespace {

// Cell values of row r, column j (row 0 at latitude -48, column 0 at longitude 180).
double Cell(int r, int j, int component)
{
    return tarnwick::ShiftGridCells()[2 * (141 * r + j) + component];
}

TEST(ShiftGrid, EmbeddedCellsAreTheConvertedResourceFile)
{
    std::ifstream file(std::string(TARNWICK_SOURCE_DIR) + "/resources/ShiftGrid.bin", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 159048u);
    const float* cells = tarnwick::ShiftGridCells();
    ASSERT_NE(cells, nullptr);
    // The file is little-endian float pairs; so is every machine this builds on.
    EXPECT_EQ(std::memcmp(cells, bytes.data(), bytes.size()), 0);
}

// The corner and centre cells, as the NTv2 file nzgd2kgrid0005.gsb (Debian
// proj-data) holds them; PROJ's hgridshift returns the same shifts at these
// nodes.
TEST(ShiftGrid, TellingCells)
{
    struct Case {
        int row, column;
        double latitudeShift, longitudeShift;
    };
    const Case cases[] = {
        {0, 0, 5.875380, -1.376003},   {0, 140, 5.481772, -0.306199},  {70, 70, 6.285343, -0.616628},
        {140, 0, 6.662034, -0.443444}, {140, 140, 6.401433, -0.368318},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Cell(c.row, c.column, 0), c.latitudeShift, 5e-7) << c.row << ", " << c.column;
        EXPECT_NEAR(Cell(c.row, c.column, 1), c.longitudeShift, 5e-7) << c.row << ", " << c.column;
    }
}

TEST(ShiftGrid, InterpolationAtAndBetweenCells)
{
    LoadShiftGrid();
    struct Case {
        const char* what;
        double latitude, longitude;
        double expectedLat, expectedLon;
    };
    const Case cases[] = {
        // A node gives that cell's values exactly.
        {"node (-41, 173)", -41, 173, Cell(70, 70, 0), Cell(70, 70, 1)},
        // Half-way between two columns: the mean of both cells.
        {"half-way east", -41, 173.05, (Cell(70, 70, 0) + Cell(70, 69, 0)) / 2,
         (Cell(70, 70, 1) + Cell(70, 69, 1)) / 2},
        {"half-way north", -40.95, 173, (Cell(70, 70, 0) + Cell(71, 70, 0)) / 2,
         (Cell(70, 70, 1) + Cell(71, 70, 1)) / 2},
        // Just south of the grid: extrapolated from rows 0 and 1 (fraction -0.5).
        {"south of -48", -48.05, 173, 1.5 * Cell(0, 70, 0) - 0.5 * Cell(1, 70, 0),
         1.5 * Cell(0, 70, 1) - 0.5 * Cell(1, 70, 1)},
        // Just west of the grid: extrapolated from the two westernmost columns.
        {"west of 166", -41, 165.95, 1.5 * Cell(70, 140, 0) - 0.5 * Cell(70, 139, 0),
         1.5 * Cell(70, 140, 1) - 0.5 * Cell(70, 139, 1)},
        // Inside the northern and eastern edges the last row and column serve.
        {"northern edge", -34.0001, 173, 0.001 * Cell(139, 70, 0) + 0.999 * Cell(140, 70, 0),
         0.001 * Cell(139, 70, 1) + 0.999 * Cell(140, 70, 1)},
        {"eastern edge", -41, 179.9999, 0.001 * Cell(70, 1, 0) + 0.999 * Cell(70, 0, 0),
         0.001 * Cell(70, 1, 1) + 0.999 * Cell(70, 0, 1)},
    };
    for (const Case& c : cases) {
        double latShift = NAN, lonShift = NAN;
        ASSERT_TRUE(InterpolateShiftGrid(c.latitude, c.longitude, &latShift, &lonShift)) << c.what;
        EXPECT_NEAR(latShift, c.expectedLat, 1e-9) << c.what;
        EXPECT_NEAR(lonShift, c.expectedLon, 1e-9) << c.what;
    }
    double latShift = 0, lonShift = 0;
    ASSERT_TRUE(InterpolateShiftGrid(-41, 173, &latShift, &lonShift));
    EXPECT_EQ(latShift, double(6.285343170166016f));
    EXPECT_EQ(lonShift, double(-0.6166279911994934f));
}

TEST(ShiftGrid, OutsideTheGridFailsAndWritesNothing)
{
    LoadShiftGrid();
    struct Case {
        const char* what;
        double latitude, longitude;
    };
    const Case cases[] = {
        {"more than a step south", -48.15, 173}, {"northern edge", -34.0, 173},  {"eastern edge", -41, 180.0},
        {"more than a step west", -41, 165.85},  {"far north", 10, 173},         {"far east", -41, 200},
        {"not a number", NAN, 173},              {"not a number", -41, NAN},     {"huge", 1e300, -1e300},
        {"infinite", -INFINITY, INFINITY},
    };
    for (const Case& c : cases) {
        double latShift = 123, lonShift = 456;
        EXPECT_FALSE(InterpolateShiftGrid(c.latitude, c.longitude, &latShift, &lonShift)) << c.what;
        EXPECT_EQ(latShift, 123) << c.what;
        EXPECT_EQ(lonShift, 456) << c.what;
    }
}

// Loaders and scene builders convert positions on their own threads while the
// grid may be loading for the first time.
TEST(ShiftGrid, ConcurrentLookupsAgree)
{
    std::vector<std::thread> threads;
    std::vector<double> results(8, 0.0);
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([i, &results] {
            double sum = 0;
            for (int k = 0; k < 2000; ++k) {
                double latShift = 0, lonShift = 0;
                LoadShiftGrid();
                if (InterpolateShiftGrid(-47.9 + k * 0.0069, 166.1 + k * 0.0069, &latShift, &lonShift))
                    sum += latShift + lonShift;
            }
            results[i] = sum;
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (double r : results)
        EXPECT_EQ(r, results[0]);
    EXPECT_NE(results[0], 0.0);
}

} // namespace

} // namespace shift_grid_test
