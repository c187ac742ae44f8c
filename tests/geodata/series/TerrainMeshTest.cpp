// Terrain meshes built from elevation grids: sizes, vertices, winding,
// normals and the grids that give none.
#include "geodata/series/TerrainMesh.h"

#include "geodata/geometry/Math3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace terrain_mesh_test {

using namespace tarnwick;

namespace {

// view.heights points into this object's own vector, so the view is usable only while this Grid is
// alive.
struct Grid {
    std::vector<int16_t> heights;
    TerrainGrid view;

    Grid(int columns, int rows, int16_t (*height)(int, int) = nullptr)
    {
        heights.resize(static_cast<size_t>(columns) * rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                heights[static_cast<size_t>(r) * columns + c] = height ? height(c, r) : 0;
        view.heights = heights.data();
        view.extent.columns = columns;
        view.extent.rows = rows;
        // Every grid spans the same 1 km square whatever its size, so more columns only means
        // closer spacing.
        view.extent.left = 1700000;
        view.extent.right = 1701000;
        view.extent.bottom = 5499000;
        view.extent.top = 5500000;
    }
};

} // namespace

TEST(TerrainMesh, AHundredAndOneSquareGridGivesFiftyOneSquareVerticesAtStepTwo)
{
    const Grid grid(101, 101);
    // At step 2, every second sample is used: (101 - 1) / 2 + 1 = 51 vertices a side. That makes
    // 50 × 50 quads of two triangles each.
    const auto mesh = BuildTerrainMesh(grid.view, 2, 400);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->columns, 51);
    EXPECT_EQ(mesh->rows, 51);
    EXPECT_EQ(mesh->vertices.size(), 51u * 51u);
    EXPECT_EQ(mesh->FaceCount(), 2 * 50 * 50);
    EXPECT_EQ(mesh->step, 2);
}

TEST(TerrainMesh, GridsThatDoNotFitTheStepGiveNone)
{
    struct Case {
        int columns;
        int rows;
        int step;
        bool mesh;
    };
    // (size - 1) must divide by the step on both axes. 33 gives 32 / 2, which fits. 34 gives 33,
    // which does not. A 1 × 1 grid has no quad, even at step 1.
    const Case cases[] = {
        {100, 100, 2, false}, // 99 is odd
        {101, 100, 2, false},
        {100, 101, 2, false},
        {100, 100, 1, true},
        {33, 33, 2, true},
        {34, 34, 2, false},
        {15, 15, 2, true},
        {14, 14, 2, false},
        {1, 1, 1, false},
    };
    for (const Case& c : cases) {
        const Grid grid(c.columns, c.rows);
        EXPECT_EQ(BuildTerrainMesh(grid.view, c.step, 400) != nullptr, c.mesh)
            << c.columns << " x " << c.rows << " step " << c.step;
    }
    // A default TerrainGrid has no heights and gives no mesh.
    TerrainGrid none;
    EXPECT_FALSE(BuildTerrainMesh(none, 2, 400));
}

// Past 65,535 vertices 16-bit indices would wrap back to the first rows.
TEST(TerrainMesh, IndicesReachBeyondSixteenBits)
{
    // 301 × 301 = 90601 vertices at step 1, more than 16-bit indices reach.
    const Grid grid(301, 301);
    const auto mesh = BuildTerrainMesh(grid.view, 1, 400);
    ASSERT_TRUE(mesh);
    ASSERT_GT(mesh->vertices.size(), 65536u);
    uint32_t largest = 0;
    for (uint32_t index : mesh->indices)
        largest = std::max(largest, index);
    EXPECT_EQ(largest, mesh->vertices.size() - 1);
}

TEST(TerrainMesh, VerticesSpanTheBoundsWithHeightsAndTextureCoordinates)
{
    // Height = 10 × column + 100 × row; row 0 is the southern edge.
    const Grid grid(5, 3, [](int c, int r) { return static_cast<int16_t>(10 * c + 100 * r); });
    // 5 × 3 at step 2 gives 3 × 2 vertices. The third argument, 200, sets the texture inset of 0.5
    // / 200 = 0.0025. So u runs from -0.0025 to 0.9975, and v runs from 1.0025 on the southern row
    // to 0.0025 on the northern row.
    const auto mesh = BuildTerrainMesh(grid.view, 2, 200);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->columns, 3);
    ASSERT_EQ(mesh->rows, 2);
    const TerrainVertex& southWest = mesh->vertices[0];
    EXPECT_FLOAT_EQ(southWest.x, 1700000.0f);
    EXPECT_FLOAT_EQ(southWest.z, 5499000.0f);
    EXPECT_FLOAT_EQ(southWest.y, 0.0f);
    EXPECT_FLOAT_EQ(southWest.u, -0.0025f);
    EXPECT_FLOAT_EQ(southWest.v, 1.0025f);
    // Vertex 5 is the last one, in mesh row 1 and column 2. That is grid column 4, row 2, so its
    // height is 10 × 4 + 100 × 2 = 240.
    const TerrainVertex& northEast = mesh->vertices[5];
    EXPECT_FLOAT_EQ(northEast.x, 1701000.0f);
    EXPECT_FLOAT_EQ(northEast.z, 5500000.0f);
    EXPECT_FLOAT_EQ(northEast.y, 240.0f); // grid column 4, row 2
    EXPECT_FLOAT_EQ(northEast.u, 0.9975f);
    EXPECT_FLOAT_EQ(northEast.v, 0.0025f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].y, 20.0f); // grid column 2, row 0
    // The first quad: (a, a + n + 1, a + n + 2) and (a + n + 2, a + 1, a).
    const std::vector<uint32_t> first(mesh->indices.begin(), mesh->indices.begin() + 6);
    // Here n is the 2 quads per row, so a + n + 1 = 3 is the vertex north of a, and the two
    // triangles share the diagonal 0–4.
    EXPECT_EQ(first, (std::vector<uint32_t>{0, 3, 4, 4, 1, 0}));
}

TEST(TerrainMesh, NormalsPointUpAndLeanAwayFromSlopes)
{
    const Grid flat(3, 3);
    const auto level = BuildTerrainMesh(flat.view, 1, 64);
    ASSERT_TRUE(level);
    for (const TerrainVertex& v : level->vertices) {
        EXPECT_NEAR(v.nx, 0.0f, 1e-6f);
        EXPECT_NEAR(v.ny, 1.0f, 1e-6f);
        EXPECT_NEAR(v.nz, 0.0f, 1e-6f);
    }
    // Rising 500 m a column to the east over 500 m columns: a 45° slope
    // facing west, whose normal is (-1, 1, 0) / sqrt 2.
    const Grid slope(3, 3, [](int c, int) { return static_cast<int16_t>(500 * c); });
    // A 1000 m span over 3 columns gives 500 m between columns, matching the rise of 500 m per
    // column.
    const auto tilted = BuildTerrainMesh(slope.view, 1, 64);
    ASSERT_TRUE(tilted);
    // Vertex 4 is the centre of the 3 × 3 mesh, so its normal averages faces on every side.
    const TerrainVertex& centre = tilted->vertices[4];
    EXPECT_NEAR(centre.nx, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(centre.ny, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(centre.nz, 0.0f, 1e-5f);
}

} // namespace terrain_mesh_test
