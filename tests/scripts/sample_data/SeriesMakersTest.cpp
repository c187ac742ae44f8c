// The raster and packed vector series made from a small island across
// segment corners, read back through the program's series and segment readers.
#include "GroundOutline.h"
#include "LandMask.h"
#include "Manifest.h"
#include "MapdataOutline.h"
#include "RasterSeriesMaker.h"
#include "ReliefTiles.h"
#include "SampleFixtures.h"
#include "SampleTables.h"
#include "Terrain.h"
#include "VectorSeriesMaker.h"

#include "geodata/series/GammaTables.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/vector/DigitalMapFeature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace series_makers_test {

namespace {

using namespace tarnwick::sample;
using sample_test::kCornerEast;
using sample_test::kCornerNorth;

class IslandSeries : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto [lon, lat] = sample_test::LonLatOf(kCornerEast + 5000, kCornerNorth + 5000);
        towns = {{"Testtown", lon, lat, 50000}};
        data = temp.Path() / "data";
        BuildGammaTables(0);
    }

    // The series of the spec as the view loads it from "Series.dat".
    std::unique_ptr<CSourceMap> Load(const std::string& id)
    {
        const std::string path = (data / "Series.dat").string();
        sample_test::WriteFile(path, SeriesTable());
        CMemoryTable table("Series");
        EXPECT_TRUE(table.LoadFromFile(path, nullptr));
        for (int row = 0; row < table.GetRowCount(); ++row)
            if (table.GetString(row, "sSeriesID") == id) {
                auto series = std::make_unique<CSourceMap>();
                series->LoadDescription(table, row);
                series->SetDataFolder(data.string());
                return series;
            }
        return nullptr;
    }

    TempFolder temp;
    sample_test::IslandWorld world{temp};
    const GroundOutline* ground = world.ground.get();
    const Terrain* terrain = world.terrain.get();
    std::vector<Town> towns;
    std::filesystem::path data;
};

std::unique_ptr<CMapSegment> LoadSegment(CSourceMap& series, double east, double north)
{
    auto segment = series.CreateSegment(static_cast<int>(north), static_cast<int>(east), series.iSegmentPixelWidth,
                                        series.iSegmentPixelHeight, false, false, false, 2);
    segment->Load();
    return segment;
}

// 0xRRGGBB of the image pixel under the ground point.
uint32_t PixelAt(CSourceMap& series, double east, double north)
{
    const auto segment = LoadSegment(series, east, north);
    const double scale = static_cast<double>(series.iSegmentPixelWidth) / series.iSegmentGroundWidth;
    return segment->GetImage().pixel(static_cast<int>((east - segment->GetLeft()) * scale),
                                     static_cast<int>((segment->GetTop() - north) * scale)) &
           0xFFFFFF;
}

bool Near(uint32_t colour, uint32_t expected)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(colour >> shift & 0xFF) - static_cast<int>(expected >> shift & 0xFF)) > 8)
            return false;
    return true;
}

TEST_F(IslandSeries, RasterSeriesShowsTheIslandItsLakeAndTownWithHeights)
{
    const RasterSeriesSpec& spec = kRasterSeries[2]; // 100 m a pixel, towns and heights
    Manifest manifest(data);
    RasterSeriesMaker maker(spec, *ground, *terrain, *world.shade, towns);
    maker.Write(manifest, 2);
    EXPECT_EQ(manifest.Count(), static_cast<size_t>(maker.Columns() * maker.Rows()));

    const auto series = Load(spec.id);
    ASSERT_TRUE(series && series->IsAvailable());
    // Flat ground, 4 km from the cliffs of the coast and the lake, keeps the land colour.
    EXPECT_TRUE(Near(PixelAt(*series, kCornerEast - 6000, kCornerNorth + 6000), kLandColour));
    EXPECT_TRUE(Near(PixelAt(*series, kCornerEast, kCornerNorth), kSeaColour)); // the lake
    EXPECT_TRUE(Near(PixelAt(*series, kCornerEast - 30000, kCornerNorth), kSeaColour));
    EXPECT_TRUE(Near(PixelAt(*series, kCornerEast + 5000, kCornerNorth + 5000), kTownColour));
    // The coast, darker than land and sea, runs along the island's edge.
    EXPECT_LT(qGray(PixelAt(*series, kCornerEast - 10000, kCornerNorth - 5000)), 160);

    // Heights at a grid point of the segment: the relief on land, 0 at sea.
    const auto segment = LoadSegment(*series, kCornerEast - 6000, kCornerNorth - 6000);
    ASSERT_EQ(segment->GetGridColumns(), spec.elevationCells);
    const double step = segment->GetColumnSpacing();
    const double east = segment->GetLeft() + std::round((kCornerEast - 6000 - segment->GetLeft()) / step) * step;
    const double north = segment->GetBottom() + std::round((kCornerNorth - 6000 - segment->GetBottom()) / step) * step;
    // Grid points need not fall on whole metres (14 steps over the segment):
    // the whole-metre point beside one takes a little of its neighbours.
    EXPECT_NEAR(segment->GetAltitude({static_cast<int>(std::lround(north)), static_cast<int>(std::lround(east))}),
                2000, 3);
    EXPECT_EQ(LoadSegment(*series, kCornerEast - 30000, kCornerNorth)->GetAltitude(
                  {static_cast<int>(kCornerNorth), static_cast<int>(kCornerEast - 30000)}),
              0);

    // Segments with nothing but sea are one and the same file.
    const std::vector<std::string> files = maker.RowSegmentFiles(0);
    EXPECT_EQ(files.front(), files.back());
}

TEST_F(IslandSeries, RasterSeriesShadeTheIslandsCliffsByTheirFacingAndLeaveWaterFlat)
{
    // The island is a plateau 2,000 m high: its cliffs face the four ways, lit from the north-west.
    const RasterSeriesSpec& spec = kRasterSeries[0]; // 250 m a pixel
    Manifest manifest(data);
    RasterSeriesMaker(spec, *ground, *terrain, *world.shade, towns).Write(manifest, 2);
    const auto series = Load(spec.id);
    ASSERT_TRUE(series && series->IsAvailable());
    const int land = qGray(QRgb(kLandColour));
    const struct {
        const char* name;
        double east; // from the corner the island lies around
        double north;
        int lighterThanLand; // 1 lighter, -1 darker by 8 grey levels or more, 0 the land colour
    } cases[] = {
        {"west cliff, facing west", -8500, 0, 1},     {"north cliff, facing north", 0, 8500, 1},
        {"east cliff, facing east", 8500, 0, -1},     {"south cliff, facing south", 0, -8500, -1},
        {"flat ground between", -6000, 6000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t pixel = PixelAt(*series, kCornerEast + c.east, kCornerNorth + c.north);
        if (c.lighterThanLand > 0)
            EXPECT_GT(qGray(QRgb(pixel)), land + 1) << std::hex << pixel;
        else if (c.lighterThanLand < 0)
            EXPECT_LT(qGray(QRgb(pixel)), land - 8) << std::hex << pixel;
        else
            EXPECT_TRUE(Near(pixel, kLandColour)) << std::hex << pixel;
    }
    // The lake, a pit in the plateau, is flat water: the same colour across it.
    for (double offset : {-1000.0, 0.0, 1000.0})
        EXPECT_TRUE(Near(PixelAt(*series, kCornerEast + offset, kCornerNorth + offset), kSeaColour)) << offset;
}

TEST_F(IslandSeries, VectorSeriesClipsTheIslandIntoEachSegmentItCrosses)
{
    VectorSeriesMaker maker(kVectorSeries, *ground, towns);
    maker.Build(2);
    std::map<uint16_t, int> codes;
    int segmentsWithLand = 0;
    for (int row = 0; row < maker.Rows(); ++row)
        for (int column = 0; column < maker.Columns(); ++column)
            for (const VectorFeatureSpec& feature : maker.SegmentFeatures(row, column)) {
                ++codes[feature.code];
                if (feature.code != kLandCode)
                    continue;
                ++segmentsWithLand;
                EXPECT_TRUE(row == 15 || row == 16) << row;
                EXPECT_TRUE(column == 14 || column == 15) << column;
                EXPECT_EQ(feature.id, 1);
                EXPECT_TRUE(feature.hitTestable && feature.collectable);
                // Within the segment and two pixels beyond it.
                for (const VectorPointSpec& p : feature.parts.at(0).points) {
                    EXPECT_GE(p.x, kEastOrigin + column * 50000 - 250);
                    EXPECT_LE(p.x, kEastOrigin + (column + 1) * 50000 + 250);
                }
            }
    EXPECT_EQ(segmentsWithLand, 4);
    EXPECT_EQ(codes[kLakeCode], 4);
    EXPECT_GE(codes[kCoastCode], 4);
    for (uint16_t code : kTownLabelCodes)
        EXPECT_EQ(codes[code], 1) << code;
    for (uint16_t code : kTownDotCodes)
        EXPECT_EQ(codes[code], 1) << code;
    // 400 km²: labelled from detail level 1 on.
    EXPECT_EQ(codes[kIslandLabelCodes[0]], 0);
    for (int level = 1; level < 5; ++level)
        EXPECT_EQ(codes[kIslandLabelCodes[level]], 1) << level;

    Manifest manifest(data);
    maker.Write(manifest, "Testtown");
    const auto series = Load(kVectorSeries.id);
    ASSERT_TRUE(series && series->IsAvailable());
    const auto island = series->FindFeatureAt({static_cast<int>(kCornerNorth + 6000), static_cast<int>(kCornerEast - 6000)});
    ASSERT_NE(island, nullptr);
    EXPECT_STREQ(island->GetName(), "Test Island");
    EXPECT_EQ(series->FindFeatureAt({static_cast<int>(kCornerNorth), static_cast<int>(kCornerEast - 30000)}), nullptr);
    // The series opens at the first town's segment.
    const CGroundPoint town{static_cast<int>(kCornerNorth + 5000), static_cast<int>(kCornerEast + 5000)};
    EXPECT_EQ(series->GetSegmentKey(series->GetSampleSegmentCentre()), series->GetSegmentKey(town));
    const auto segment = LoadSegment(*series, town.east, town.north);
    ASSERT_FALSE(segment->IsMissing());
    int townLabels = 0; // one for each detail level
    for (const CDigitalMapFeature* feature : segment->GetLabelledFeatures())
        townLabels += feature->GetName() && std::string(feature->GetName()) == "Testtown";
    EXPECT_EQ(townLabels, 5);
    EXPECT_FALSE(LoadSegment(*series, kCornerEast - 300000, kCornerNorth)->IsMissing()); // sea is written too
}

TEST_F(IslandSeries, PlacesAndSheetsOfTheIsland)
{
    const std::string placesPath = temp.Write("Places.dat", PlacesTable(*ground, towns));
    CMemoryTable places("Places");
    ASSERT_TRUE(places.LoadFromFile(placesPath, "Category,Name,East,North"));
    ASSERT_EQ(places.GetRowCount(), 3);
    std::map<std::string, std::string> categories;
    for (int row = 0; row < 3; ++row)
        categories[places.GetString(row, "Name")] = places.GetString(row, "Category");
    EXPECT_EQ(categories["Testtown"], "Town");
    EXPECT_EQ(categories["Test Island"], "Island");
    EXPECT_EQ(categories["Lake Middle"], "Lake");

    const std::string sheetsPath = temp.Write("Sheets.dat", SheetsTable(*ground, towns));
    CMemoryTable sheets("Sheets");
    ASSERT_TRUE(sheets.LoadFromFile(sheetsPath, nullptr));
    ASSERT_GE(sheets.GetRowCount(), 1); // only sheets with land
    ASSERT_LE(sheets.GetRowCount(), 4);
    bool townSheet = false;
    for (int row = 0; row < sheets.GetRowCount(); ++row) {
        EXPECT_EQ(sheets.GetString(row, "sSheet").size(), 4u);
        EXPECT_EQ(sheets.GetString(row, "sSeries"), kSheetSeries);
        townSheet = townSheet || sheets.GetString(row, "sSheetName") == "Testtown";
    }
    EXPECT_TRUE(townSheet);
    EXPECT_EQ(SheetName(0, 0), "AA00");
    EXPECT_EQ(SheetName(27, 31), "BB31");
}

} // namespace

} // namespace series_makers_test
