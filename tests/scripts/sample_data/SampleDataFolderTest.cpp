// Checks of the sample data the build made in its data folder
// ($TARNWICK_DATA_DIR), read through the program's own readers.
//
// Expected ground positions from PROJ (NZGD2000 to NZTM):
//   printf -- "-41.15 175.05\n-41.40 174.45\n-43.595 170.142\n-41.28664 174.77557\n-38.81 175.91\n" |
//       cs2cs -f "%.0f" EPSG:4167 EPSG:2193
#include "LegendMaker.h"
#include "LocatorMap.h"
#include "SampleFrame.h"

#include "geodata/coords/Projections.h"
#include "geodata/features/CoordinateText.h"
#include "geodata/geometry/AltitudeGrid.h"
#include "geodata/series/GammaTables.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/vector/DigitalMapFeature.h"

#include "support/ControlImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sample_data_folder_test {

namespace {

using namespace tarnwick::sample;

// These figures are the rounded cs2cs results for the header's five points, in the order they are
// listed there.
constexpr CGroundPoint kUpperHutt{5442566, 1772022}; // 41.15 S 175.05 E
constexpr CGroundPoint kCookStrait{5415823, 1721209}; // 41.40 S 174.45 E
constexpr CGroundPoint kAoraki{5169139, 1369305};     // 43.595 S 170.142 E
constexpr CGroundPoint kWellington{5427902, 1748682}; // 41.28664 S 174.77557 E
constexpr CGroundPoint kLakeTaupo{5700284, 1852678};  // 38.81 S 175.91 E

std::string DataFolder()
{
    // An unset variable gives an empty string, which SetUp's first assertion reports.
    const char* folder = std::getenv("TARNWICK_DATA_DIR");
    return folder ? folder : "";
}

class SampleDataFolder : public ::testing::Test {
protected:
    // Runs before each test, so every test sees a freshly loaded Series.dat, and each test stops
    // early when the folder is unset or the table does not load.
    void SetUp() override
    {
        folder = DataFolder();
        ASSERT_FALSE(folder.empty()) << "TARNWICK_DATA_DIR names no data folder";
        ASSERT_TRUE(series.LoadFromFile(folder + "/Series.dat", nullptr)) << folder;
        BuildGammaTables(0);
    }

    // Each call builds a new, separately owned CSourceMap from one row of the series table and
    // points it at the data folder.
    std::unique_ptr<CSourceMap> Series(int row) const
    {
        auto map = std::make_unique<CSourceMap>();
        map->LoadDescription(series, row);
        map->SetDataFolder(folder);
        return map;
    }

    // The map series: every row but the legend series.
    std::vector<std::unique_ptr<CSourceMap>> AllSeries() const
    {
        // Builds a fresh set of maps on every call, skipping the one row whose series ID is
        // "Legend".
        std::vector<std::unique_ptr<CSourceMap>> all;
        for (int row = 0; row < series.GetRowCount(); ++row)
            if (auto map = Series(row); map->GetSeriesID() != "Legend")
                all.push_back(std::move(map));
        return all;
    }

    std::string folder;
    CMemoryTable series{"Series"};
};

// The segment under the point at its own size, loaded.
std::unique_ptr<CMapSegment> LoadSegment(CSourceMap& map, CGroundPoint point)
{
    // The result may be null, so Load runs only on a real segment. Callers that dereference it
    // without a check rely on the data covering the point.
    auto segment = map.CreateSegment(point.north, point.east, map.iSegmentPixelWidth, map.iSegmentPixelHeight, false,
                                     false, false, 2);
    if (segment)
        segment->Load();
    return segment;
}

// 0xRRGGBB of the raster viewport's pixel look-up at the point.
uint32_t ColourAt(CSourceMap& map, CGroundPoint point)
{
    const auto segment = LoadSegment(map, point);
    if (!segment || segment->IsMissing())
        return 0xFFFFFFFF;
    // These ratios convert ground metres into segment pixels.
    const double xScale = static_cast<double>(map.iSegmentPixelWidth) / map.iSegmentGroundWidth;
    const double yScale = static_cast<double>(map.iSegmentPixelHeight) / map.iSegmentGroundHeight;
    // Adding 0.5 before the cast rounds to the nearest pixel. x counts east from the segment's
    // left edge, and y counts down from its top.
    const uint32_t colourRef = segment->GetPixelColour(static_cast<int>((point.east - segment->GetLeft()) * xScale + 0.5),
                                                       static_cast<int>((segment->GetTop() - point.north) * yScale + 0.5));
    // GetPixelColour puts red in the low byte, so red and blue are swapped: 0x00332211 becomes
    // 0x112233.
    return (colourRef & 0xFF) << 16 | (colourRef & 0xFF00) | (colourRef >> 16 & 0xFF);
}

bool Near(uint32_t colour, uint32_t expected, int tolerance)
{
    // Checks blue, green and red in turn, and any one channel more than tolerance away fails. For
    // example, 0x888880 is near 0x808080 at a tolerance of 8.
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(colour >> shift & 0xFF) - static_cast<int>(expected >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// The pixels of the 9 x 9 block around the point whose colour is not near the expected one.
int PixelsOffColour(CSourceMap& map, CGroundPoint point, uint32_t expected)
{
    // Unlike ColourAt, this does not check for a missing segment, and it truncates the position
    // rather than rounding it.
    const auto segment = LoadSegment(map, point);
    const QImage& image = segment->GetImage();
    const double xScale = static_cast<double>(map.iSegmentPixelWidth) / map.iSegmentGroundWidth;
    const double yScale = static_cast<double>(map.iSegmentPixelHeight) / map.iSegmentGroundHeight;
    const int x = static_cast<int>((point.east - segment->GetLeft()) * xScale);
    const int y = static_cast<int>((segment->GetTop() - point.north) * yScale);
    int off = 0;
    // Pixels beyond the image count as off, so a point near a segment's edge gives a non-zero
    // count. The & 0xFFFFFF drops alpha before the per-channel tolerance of 8 is applied.
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            off += !image.rect().contains(x + dx, y + dy) ||
                   !Near(image.pixel(x + dx, y + dy) & 0xFFFFFF, expected, 8);
    return off;
}

std::string Hex(uint32_t colour)
{
    // Prints with no 0x prefix and no zero padding, so 0x00ff00 appears as "ff00".
    std::ostringstream text;
    text << std::hex << colour;
    return text.str();
}

TEST_F(SampleDataFolder, EveryRowIsAnAvailableNztmSeriesThatOpensOnItsOwnGround)
{
    // The five rows are the four map series plus the legend series.
    ASSERT_EQ(series.GetRowCount(), 5);
    ASSERT_EQ(AllSeries().size(), 4u);
    EXPECT_EQ(series.GetColumnType(series.GetColumnIndex("fResolution")), MemoryColumnDouble);
    std::set<std::string> names;
    std::set<std::string> displayNames;
    for (const auto& map : AllSeries()) {
        SCOPED_TRACE(map->sSeriesName);
        EXPECT_TRUE(map->IsAvailable());
        EXPECT_EQ(map->GetCoordinateSystem(), csNZTM);
        EXPECT_EQ(map->fScaleFactor, 1.0);
        EXPECT_EQ(map->iSegmentPixelWidth, kSegmentPixels);
        // The scale follows from the ground a segment covers divided by its pixel width, times
        // kScalePerMetre.
        EXPECT_EQ(map->fScale, kScalePerMetre * map->iSegmentGroundWidth / kSegmentPixels);
        EXPECT_EQ(map->iMinZoomStep, ScalePercentToZoomStep(10));
        EXPECT_GT(map->iMaxZoomStep, 3); // zooming in is not locked at 100 %
        EXPECT_FALSE(map->bHidden);
        EXPECT_FALSE(map->bSeriesHasGrid);
        EXPECT_GT(map->iGridSpacingX, 0);
        EXPECT_TRUE(map->sOverlayPath.empty());
        EXPECT_NE(map->sSeriesID.find(kSheetSeries), std::string::npos);
        EXPECT_NE(map->sCopyright.find("GeoNames"), std::string::npos);
        // rfind with a start of 0 matches only at the start, so this is a test that the path
        // begins with "Sample/".
        EXPECT_EQ(map->sSeriesPath.rfind("Sample/", 0), 0u);
        names.insert(map->sSeriesName);
        displayNames.insert(map->sSeriesDisplayName);
        // The sample segment's centre must lie strictly inside the frame's bounds.
        const CGroundPoint centre = map->GetSampleSegmentCentre();
        EXPECT_GT(centre.east, kEastOrigin);
        EXPECT_LT(centre.east, kFrameEast);
        EXPECT_GT(centre.north, kFrameSouth);
        EXPECT_LT(centre.north, kNorthOrigin);
    }
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(displayNames.size(), 4u);

    // A first start shows the first available row: the 250 m series.
    EXPECT_EQ(Series(0)->iSegmentGroundWidth, 250 * kSegmentPixels);
    // Row 0 covers 250 m a pixel and is a raster series.
    EXPECT_FALSE(Series(0)->bDigital);
    // Row 3 is the packed vector series.
    EXPECT_TRUE(Series(3)->bPacked);
}

TEST_F(SampleDataFolder, EverySegmentOfTheFrameExists)
{
    for (const auto& map : AllSeries()) {
        SCOPED_TRACE(map->sSeriesName);
        const int ground = map->iSegmentGroundWidth;
        int missing = 0;
        // Cell centres step one segment per row and column from the frame origin. With a ground
        // width of 1000, row 0, column 0 is 500 south of kNorthOrigin and 500 east of kEastOrigin.
        for (int row = 0; row < FrameRows(ground); ++row)
            for (int column = 0; column < FrameColumns(ground); ++column)
                missing += !map->SegmentExists(kNorthOrigin - row * ground - ground / 2,
                                               kEastOrigin + column * ground + ground / 2);
        EXPECT_EQ(missing, 0);
    }
}

TEST_F(SampleDataFolder, RasterSeriesShowLandAtUpperHuttAndSeaInCookStrait)
{
    // Rows 0 to 2 are the raster series.
    for (int row = 0; row < 3; ++row) {
        const auto map = Series(row);
        SCOPED_TRACE(map->sSeriesName);
        const uint32_t land = ColourAt(*map, kUpperHutt);
        const uint32_t sea = ColourAt(*map, kCookStrait);
        EXPECT_TRUE(Near(land, kLandColour, 8)) << Hex(land);
        EXPECT_TRUE(Near(sea, kSeaColour, 8)) << Hex(sea);
        // The map view's screenshot looks at such a block at the view's centre;
        // at 1,000 m a pixel the block around Upper Hutt reaches the harbour.
        if (map->iSegmentGroundWidth < 1000 * kSegmentPixels) {
            EXPECT_EQ(PixelsOffColour(*map, kUpperHutt, kLandColour), 0);
            EXPECT_EQ(PixelsOffColour(*map, kCookStrait, kSeaColour), 0);
        }
    }
}

TEST_F(SampleDataFolder, The250mSeriesShowsTheRangesAtAorakiByTheirShading)
{
    const auto map = Series(0);
    ASSERT_EQ(map->iSegmentGroundWidth, 250 * kSegmentPixels);
    const auto segment = LoadSegment(*map, kAoraki);
    ASSERT_FALSE(segment->IsMissing());
    // 40 km by 27.5 km of the segment around the summit, inland: no coast
    // or lake of the outline's GPL-licensed data, as checked below; its
    // shading comes from the public-domain SRTM30 relief alone.
    const int x = static_cast<int>((kAoraki.east - segment->GetLeft()) / 250) - 57;
    const int y = static_cast<int>((segment->GetTop() - kAoraki.north) / 250) - 73;
    const QImage area = segment->GetImage().copy(x, y, 160, 110).convertToFormat(QImage::Format_RGB32);
    int water = 0;
    int darkest = 255;
    for (int row = 0; row < area.height(); ++row)
        for (int column = 0; column < area.width(); ++column) {
            const QRgb pixel = area.pixel(column, row);
            // A pixel counts as water when it is near the sea colour within 24 or near the coast
            // colour within 48.
            water += Near(pixel & 0xFFFFFF, kSeaColour, 24) || Near(pixel & 0xFFFFFF, kCoastColour, 48);
            darkest = std::min(darkest, qGray(pixel));
        }
    EXPECT_EQ(water, 0) << "inland only";
    // Slopes facing away from the north-west light are shaded well below the land colour.
    EXPECT_LT(darkest, qGray(QRgb(kLandColour)) - 40);
    // An empty result means the block matches the stored control image.
    const std::string problem = CompareWithControlImage(area, "tests/scripts/data", "sample_250m_aoraki");
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST_F(SampleDataFolder, AltitudesFromSegmentsAndFromTheGrid)
{
    // Rows 0 and 2 must report 3D with a positive height inland and exactly 0 at sea, while row 1
    // has no elevation.
    for (int row : {0, 2}) { // the series with elevation grids
        const auto map = Series(row);
        SCOPED_TRACE(map->sSeriesName);
        EXPECT_TRUE(map->b3D);
        EXPECT_GT(LoadSegment(*map, kAoraki)->GetAltitude(kAoraki), 1000);
        EXPECT_EQ(LoadSegment(*map, kCookStrait)->GetAltitude(kCookStrait), 0);
        EXPECT_GT(LoadSegment(*map, kUpperHutt)->GetAltitude(kUpperHutt), 0);
    }
    EXPECT_FALSE(Series(1)->b3D);

    CAltitudeGrid grid;
    grid.Load((folder + "/" + CAltitudeGrid::FileName).c_str());
    ASSERT_FALSE(grid.IsEmpty());
    const auto altitude = [&](double lat, double lon) {
        int latSemicircles = 0, lonSemicircles = 0;
        // The grid works in semicircles and takes longitude before latitude.
        tarnwick::DegreesToSemicircles(lat, lon, &latSemicircles, &lonSemicircles);
        return grid.GetAltitude(lonSemicircles, latSemicircles);
    };
    EXPECT_GT(altitude(-43.595, 170.142), 1000);
    EXPECT_EQ(altitude(-41.40, 174.45), 0);
    EXPECT_EQ(altitude(-44.0, -176.5), 0); // the Chathams are not in the grid
}

TEST_F(SampleDataFolder, VectorSeriesHoldsLandCoastAndTownLabels)
{
    const auto map = Series(3);
    ASSERT_TRUE(map->bPacked);
    // FindFeatureAt gives the land feature under the point and null at sea.
    const auto land = map->FindFeatureAt(kUpperHutt);
    ASSERT_NE(land, nullptr);
    EXPECT_STREQ(land->GetName(), "North Island");
    EXPECT_EQ(map->FindFeatureAt(kCookStrait), nullptr);

    const auto segment = LoadSegment(*map, kWellington);
    ASSERT_FALSE(segment->IsMissing());
    EXPECT_NE(segment->GetFeaturesOfCode(4202), nullptr); // coast
    std::set<std::string> labels;
    // Features without a name are skipped before the names are collected.
    for (const CDigitalMapFeature* feature : segment->GetLabelledFeatures())
        if (feature->GetName())
            labels.insert(feature->GetName());
    EXPECT_TRUE(labels.count("Wellington"));
    // The packed file's first row, where the series opens, is Wellington's segment.
    EXPECT_EQ(map->GetSegmentKey(map->GetSampleSegmentCentre()), map->GetSegmentKey(kWellington));
}

TEST_F(SampleDataFolder, PlacesHoldWellingtonAndSheetsHaveCentres)
{
    CMemoryTable places("Places");
    // The second argument names the columns read from Places.dat.
    ASSERT_TRUE(places.LoadFromFile(folder + "/Places.dat", "Category,Name,East,North"));
    int wellington = -1;
    for (int row = 0; row < places.GetRowCount(); ++row)
        if (places.GetString(row, "Name") == "Wellington")
            wellington = row;
    ASSERT_GE(wellington, 0);
    EXPECT_EQ(places.GetString(wellington, "Category"), "City");
    // East and North hold semicircles, which are converted to degrees and checked to within 0.001
    // degrees.
    EXPECT_NEAR(places.GetIntByName(wellington, "East") * tarnwick::kDegreesPerSemicircle, 174.776, 0.001);
    EXPECT_NEAR(places.GetIntByName(wellington, "North") * tarnwick::kDegreesPerSemicircle, -41.287, 0.001);
    int islands = 0;
    for (int row = 0; row < places.GetRowCount(); ++row)
        islands += places.GetString(row, "Category") == "Island";
    EXPECT_GT(islands, 100);

    CMemoryTable sheets("Sheets");
    ASSERT_TRUE(sheets.LoadFromFile(folder + "/Sheets.dat", nullptr));
    int holding = -1;
    // Sheet bounds are half-open, taking in fX0 and fY0 but not fX1 and fY1. If several sheets
    // held the point, the last one found would win.
    for (int row = 0; row < sheets.GetRowCount(); ++row)
        if (sheets.GetIntByName(row, "fX0") <= kWellington.east && kWellington.east < sheets.GetIntByName(row, "fX1") &&
            sheets.GetIntByName(row, "fY0") <= kWellington.north && kWellington.north < sheets.GetIntByName(row, "fY1"))
            holding = row;
    ASSERT_GE(holding, 0);
    EXPECT_EQ(sheets.GetString(holding, "sSheetName"), "Wellington");
    // The sheet's series text must appear within the 250 m series' ID.
    EXPECT_NE(Series(0)->sSeriesID.find(sheets.GetString(holding, "sSeries")), std::string::npos);
    const std::string name = sheets.GetString(holding, "sSheet");
    EXPECT_EQ(name.size(), 4u);
    const CGroundPoint centre = GetSheetCentre(name.c_str(), sheets);
    // The centre found from the four-character sheet name must lie within half a sheet of
    // Wellington in each direction.
    EXPECT_LT(std::abs(centre.east - kWellington.east), kSheetWidth / 2);
    EXPECT_LT(std::abs(centre.north - kWellington.north), kSheetHeight / 2);
}

TEST_F(SampleDataFolder, TheLocatorMapShowsTheIslandsInItsBox)
{
    QImage locator(QString::fromStdString(folder + "/" + kLocatorFile));
    ASSERT_EQ(locator.size(), QSize(kLocatorPixelWidth, kLocatorPixelHeight));
    // NZMG figures: cs2cs EPSG:4167 EPSG:27200 <<< "-38.7 175.9" gives E 2762289 N 6274128 (Taupō, inland);
    // "-40.0 170.0" gives E 2253678 N 6129679 (the Tasman Sea).
    auto pixel = [&](double east, double north) {
        // Maps NZMG metres to locator pixels, with x from the west edge and y down from the north
        // edge, truncated. The colours must match exactly, with no tolerance.
        return locator.pixelColor(static_cast<int>((east - kLocatorWest) / kLocatorWidth * locator.width()),
                                  static_cast<int>((kLocatorNorth - north) / kLocatorHeight * locator.height()));
    };
    EXPECT_EQ(pixel(2762289, 6274128), QColor::fromRgb(kLandColour));
    EXPECT_EQ(pixel(2253678, 6129679), QColor::fromRgb(kSeaColour));
}

TEST_F(SampleDataFolder, RasterSeriesHaveALegendSeriesAndTheVectorSeriesALegendPicture)
{
    // The legend series is the last row of the table.
    const std::unique_ptr<CSourceMap> legend = Series(series.GetRowCount() - 1);
    ASSERT_EQ(legend->GetSeriesID(), "Legend");
    EXPECT_EQ(legend->GetSeriesName(), kRasterLegendName);
    EXPECT_TRUE(legend->IsAvailable());
    EXPECT_EQ(legend->iSegmentGroundWidth, kSegmentPixels * kLegendMetresPerPixel);
    for (const auto& map : AllSeries()) {
        SCOPED_TRACE(map->sSeriesName);
        // The packed vector series uses the vector legend, and each raster series uses the raster
        // legend.
        EXPECT_EQ(map->sLegend, map->bPacked ? kVectorLegendName : kRasterLegendName);
    }
    // Both segments of the key: its title's ink at the top, white rows below, the frame's colour at the edge.
    for (int row = 0; row < kLegendRows; ++row) {
        // One point per legend row is taken, kSegmentPixels further south for each row and 200 in
        // from the origin on both axes. Each must load a segment that is not missing.
        const CGroundPoint inside{kLegendNorthOrigin - row * kSegmentPixels - 200, kLegendEastOrigin + 200};
        const auto segment = LoadSegment(*legend, inside);
        ASSERT_TRUE(segment && !segment->IsMissing()) << row;
    }
    const QImage picture(QString::fromStdString(folder + "/Legends/" + kVectorLegendName + ".BMP"));
    ASSERT_FALSE(picture.isNull());
    // The vector legend picture is one segment wide and 720 pixels tall.
    EXPECT_EQ(picture.size(), QSize(kSegmentPixels, 720));
}

TEST_F(SampleDataFolder, TheVectorLegendShowsTheColoursTheVectorSeriesDraws)
{
    const auto map = Series(3);
    ASSERT_TRUE(map->bPacked);
    const QImage legend(QString::fromStdString(folder + "/Legends/" + kVectorLegendName + ".BMP"));
    ASSERT_FALSE(legend.isNull());
    const VectorLegendSpots spots = VectorLegendSwatchSpots();
    const struct {
        const char* name;
        QPoint spot;         // in the legend
        CGroundPoint ground; // on the map
    } cases[] = {
        {"sea", spots.sea, kCookStrait},
        {"land", spots.land, kUpperHutt},
        {"lake", spots.lake, kLakeTaupo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t drawn = ColourAt(*map, c.ground);
        const uint32_t shown = legend.pixel(c.spot) & 0xFFFFFF;
        // Comparing hex strings makes a failure print both colours readably, and the colours must
        // be equal exactly.
        EXPECT_EQ(Hex(shown), Hex(drawn));
    }
}

TEST_F(SampleDataFolder, SourcesNameEveryPackageAndLicenceAndTheAttributionEverySource)
{
    // Reads the whole named file from the data folder into one string.
    const auto read = [&](const char* name) {
        std::ifstream in(folder + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string sources = read("SOURCES.txt");
    for (const char* needed : {"r-cran-mapdata", "nzHires", "marble-qt-data", "cityplacemarks.cache", "GeoNames",
                               "CC BY 3.0", "SRTM30", "public domain", "GPL-2", "must not be committed", "PISLAND.PNT",
                               "LGPL-2.1+", "ne_50m_lakes.pn2", "Natural Earth"})
        EXPECT_NE(sources.find(needed), std::string::npos) << needed;
    const std::string attribution = read("ATTRIBUTION.txt");
    // The full attribution text must appear word for word inside SOURCES.txt.
    EXPECT_NE(sources.find(attribution), std::string::npos) << "the sources repeat the attribution";
    for (const char* needed : {"nzHires", "GPL-2", "GeoNames", "CC BY 3.0", "SRTM30", "Natural Earth", "public domain"})
        EXPECT_NE(attribution.find(needed), std::string::npos) << needed;
}

} // namespace

} // namespace sample_data_folder_test
