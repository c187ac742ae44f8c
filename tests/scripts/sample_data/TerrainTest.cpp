// Heights: the relief tiles' grey scale, the land mask of the outline, and
// the altitude file made from them, read back through the altitude grid.
#include "AltitudeGridMaker.h"
#include "GroundOutline.h"
#include "LandMask.h"
#include "MapdataOutline.h"
#include "Pn2File.h"
#include "ReliefTiles.h"
#include "SampleFixtures.h"
#include "Terrain.h"

#include "geodata/geometry/AltitudeGrid.h"

#include <gtest/gtest.h>

namespace terrain_test {

namespace {

using namespace tarnwick::sample;

TEST(ReliefTiles, GreyAboveOneHundredIsHeight)
{
    // The pairs follow 0.2 × (grey − 100)² metres: grey 110 gives 0.2 × 10² = 20, and grey 236
    // gives 0.2 × 136² = 3699.2. Any grey up to 100 gives 0.
    const std::pair<double, double> cases[] = {{0, 0}, {100, 0}, {101, 0.2}, {110, 20}, {200, 2000}, {236, 3699.2}};
    for (const auto& [grey, metres] : cases)
        EXPECT_NEAR(ReliefHeight(grey), metres, 1e-9) << grey;
}

TEST(ReliefTiles, AnswersInsideItsTilesOnEitherSideOf180)
{
    TempFolder temp;
    const std::string west = temp.Write("west.jpg", sample_test::UniformGreyJpeg(64, 200));
    // Grey 150 should read as 0.2 × 50² = 500 m, and grey 200 as 2000 m.
    const std::string east = temp.Write("east.jpg", sample_test::UniformGreyJpeg(64, 150));
    ReliefTiles relief;
    std::string reason;
    ASSERT_TRUE(relief.AddTile(west, 157.5, -22.5, 22.5, &reason)) << reason;
    ASSERT_TRUE(relief.AddTile(east, -180.0, -22.5, 22.5, &reason)) << reason;
    EXPECT_NEAR(relief.HeightAt(-41, 175), 2000, 1e-6);
    EXPECT_NEAR(relief.HeightAt(-44, -176.5), 500, 1e-6);
    // Subtracting 360 from 183.5 gives −176.5, so the east tile must answer for longitudes written
    // past 180.
    EXPECT_NEAR(relief.HeightAt(-44, 183.5), 500, 1e-6); // the same place counted past 180
    EXPECT_EQ(relief.HeightAt(-50, 175), 0);             // south of both tiles
    // Longitude 150 lies west of the west tile's edge at 157.5.
    EXPECT_EQ(relief.HeightAt(-41, 150), 0);

    // A failed load must name the file in reason.
    EXPECT_FALSE(relief.AddTile(temp.Write("bad.jpg", "not a jpeg"), 0, 0, 22.5, &reason));
    EXPECT_NE(reason.find("bad.jpg"), std::string::npos);
}

// Every test gets a fresh island world. Its lake point lies 1 km from the corner, well inside the
// lake's 2 km half-width.
class IslandTerrain : public ::testing::Test {
protected:
    TempFolder temp;
    sample_test::IslandWorld world{temp};
    const LandMask* land = world.land.get();
    const Terrain* terrain = world.terrain.get();
    // In the island's lake.
    std::pair<double, double> lake =
        sample_test::LonLatOf(sample_test::kCornerEast + 1000, sample_test::kCornerNorth - 1000);
};

TEST_F(IslandTerrain, LandIsTheIslandLessItsLake)
{
    // 6 km from the corner is inside the island's 10 km half-width and outside the lake's 2 km
    // half-width.
    const auto [lon, lat] = sample_test::LonLatOf(sample_test::kCornerEast + 6000, sample_test::kCornerNorth + 6000);
    EXPECT_TRUE(land->IsLand(lat, lon));
    EXPECT_EQ(terrain->HeightAt(lat, lon), 2000);
    EXPECT_FALSE(land->IsLand(lake.second, lake.first));
    EXPECT_EQ(terrain->HeightAt(lake.second, lake.first), 0);
    // 0.3° of latitude is about 33 km, far past the island's north edge 4 km away.
    EXPECT_FALSE(land->IsLand(lat + 0.3, lon)); // 30 km north: sea
    EXPECT_EQ(terrain->HeightAtGround(QPointF(sample_test::kCornerEast - 30000, sample_test::kCornerNorth)), 0);
    EXPECT_EQ(terrain->HeightAtGround(QPointF(sample_test::kCornerEast + 6000, sample_test::kCornerNorth - 6000)),
              2000);
    EXPECT_FALSE(land->IsLand(-20, 175)); // outside the mask
}

TEST_F(IslandTerrain, InlandLakesAreWaterOnTheMapsWhoseGroundKeepsItsHeight)
{
    // A square lake of 2 km in the island's north-east, an island inside it
    // (an inner boundary) and a lake far from New Zealand.
    const auto ring = [](int kind, int id, double east, double north, double half) {
        Pn2Ring lake;
        lake.kind = kind;
        lake.featureId = id;
        // The corners go anticlockwise: south-west, south-east, north-east, north-west.
        for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
            const auto [lon, lat] = sample_test::LonLatOf(east + dx * half, north + dy * half);
            lake.points.push_back({lon, lat});
        }
        return lake;
    };
    const double east = sample_test::kCornerEast + 6000;
    const double north = sample_test::kCornerNorth + 6000;
    Pn2Ring far = ring(Pn2Ring::OuterBoundary, 4, east, north, 1000);
    for (LonLat& point : far.points)
        point.lat += 30; // 14 degrees north of the equator
    GroundOutline ground(world.outline);
    const size_t before = ground.Polygons().size();
    // The test expects exactly one new polygon from these three rings, the outer ring of feature
    // 3. The inner ring, which shares id 3, and the far ring add none of their own.
    ground.AddInlandLakes({ring(Pn2Ring::OuterBoundary, 3, east, north, 1000),
                           ring(Pn2Ring::InnerBoundary, 3, east, north, 200), far});
    ASSERT_EQ(ground.Polygons().size(), before + 1);
    const GroundPolygon& added = ground.Polygons().back();
    EXPECT_TRUE(added.water);
    EXPECT_TRUE(added.aboveSeaLevel);
    EXPECT_TRUE(added.placeName.empty());
    // The added polygon's number is kLakeNumbers offset by the ring's feature id.
    EXPECT_EQ(added.number, GroundOutline::kLakeNumbers + 3);
    // A square 2 km on a side is 4e6 m². The tolerance allows for the square being drawn from
    // projected corners.
    EXPECT_NEAR(added.area, 4e6, 1e5);

    // The mask is rebuilt from the extended outline at the same 0.005 resolution as the shared
    // world.
    const LandMask mask(ground, 0.005);
    const Terrain heights(mask, world.relief);
    const auto [lon, lat] = sample_test::LonLatOf(east, north);
    // This centre lies in both the added lake and its 200 m inner ring. The mask still counts it
    // as land, with the 2,000 m relief.
    EXPECT_TRUE(mask.IsLand(lat, lon));
    EXPECT_EQ(heights.HeightAt(lat, lon), 2000);
    // The outline's own lake stays at sea level.
    EXPECT_EQ(heights.HeightAt(lake.second, lake.first), 0);
}

TEST_F(IslandTerrain, AltitudeFileHoldsTheIslandAndSeaLevelAround)
{
    const std::string path = temp.Write(CAltitudeGrid::FileName, AltitudeFile(*terrain, *land));
    CAltitudeGrid grid;
    grid.Load(path.c_str());
    ASSERT_FALSE(grid.IsEmpty());
    // (47.5 − 34) / 0.02 = 675 steps, which gives 676 rows including both ends.
    EXPECT_EQ(grid.GetRowCount(), 676); // 47.5 S to 34 S every 0.02 degrees
    const auto altitude = [&](double lat, double lon) {
        int latSemicircles = 0, lonSemicircles = 0;
        tarnwick::DegreesToSemicircles(lat, lon, &latSemicircles, &lonSemicircles);
        // GetAltitude takes longitude first, the reverse of the lambda's arguments.
        return grid.GetAltitude(lonSemicircles, latSemicircles);
    };
    const auto [lon, lat] = sample_test::LonLatOf(sample_test::kCornerEast + 6000, sample_test::kCornerNorth + 6000);
    EXPECT_EQ(altitude(lat, lon), 2000);
    // Half a degree east is roughly 40 km, beyond the island's east edge.
    EXPECT_EQ(altitude(lat, lon + 0.5), 0);
    EXPECT_EQ(altitude(-46.0, 170.0), 0); // a row without land
}

} // namespace

} // namespace terrain_test
