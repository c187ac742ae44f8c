// Finding a folder series' segment and overlay files: the primary maps folder
// before the secondary one, names that differ only in case, Windows-style
// relative paths, negative offsets, availability and the sample centre.
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "SeriesTestHelpers.h"
#include "support/SeriesFolderWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace series_files_test {

namespace fs = std::filesystem;
using series_test::LoadSeries;

namespace {

using series_test::kEast;
using series_test::kNorth;

SeriesRow Row(const char* path = "Topo")
{
    return series_test::RowWithPath(path);
}

// A point inside the segment at the offsets (400-pixel segments of 1 km).
CGroundPoint PointOf(int row, int column)
{
    return {kNorth - row / 400 * 1000 - 500, kEast + column / 400 * 1000 + 500};
}

using SeriesFiles = series_test::TwoMapsFolders;

} // namespace

TEST_F(SeriesFiles, PrimaryFolderIsTriedBeforeTheSecondary)
{
    const std::string both = SeriesFolderWriter(primary / "Topo", ".jpg").Add(400, 800, "p");
    SeriesFolderWriter(secondary / "Topo", ".jpg").Add(400, 800, "s");
    const std::string onlySecondary = SeriesFolderWriter(secondary / "Topo", ".jpg").Add(800, 400, "s");
    auto series = Load(Row());

    EXPECT_EQ(BuildSegmentPath(*series, 400, 800), both);
    EXPECT_EQ(BuildSegmentPath(*series, 800, 400), onlySecondary);
    // Found nowhere: the secondary folder's path, although it does not exist.
    EXPECT_EQ(BuildSegmentPath(*series, 0, 0), (secondary / "Topo/000000/000000.jpg").string());

    EXPECT_EQ(series->GetSegmentPath(PointOf(400, 800)), both);
    EXPECT_EQ(series->GetSegmentPath(PointOf(800, 400)), onlySecondary);
    EXPECT_EQ(series->GetSegmentPath(PointOf(0, 0)), "");
    EXPECT_EQ(series->BuildPrimarySegmentPath(PointOf(800, 400)), (primary / "Topo/000800/000400.jpg").string());
    EXPECT_TRUE(series->SegmentExists(PointOf(800, 400).north, PointOf(800, 400).east));
    EXPECT_FALSE(series->SegmentExists(PointOf(0, 0).north, PointOf(0, 0).east));
    EXPECT_TRUE(series->IsAvailable());

    const CSegmentFile file = series->GetSegmentFile(PointOf(800, 400));
    EXPECT_EQ(file.GetName(), "000800 000400");
    EXPECT_EQ(file.GetPath(), onlySecondary);
    EXPECT_EQ(series->GetSegmentFile(PointOf(0, 0)).GetPath(), "");
}

TEST_F(SeriesFiles, NamesDifferingOnlyInCaseAreFound)
{
    // A series copied from a Windows disk: folder and extension in capitals.
    const std::string upper = SeriesFolderWriter(primary / "TOPO", ".jpg", true).Add(400, 800, "x");
    const std::string lowerSecondary = SeriesFolderWriter(secondary / "topo", ".jpg").Add(800, 800, "y");
    auto series = Load(Row("Topo"));
    EXPECT_TRUE(series->IsAvailable());
    EXPECT_EQ(BuildSegmentPath(*series, 400, 800), upper);
    EXPECT_EQ(upper, (primary / "TOPO/000400/000800.JPG").string());
    EXPECT_EQ(BuildSegmentPath(*series, 800, 800), lowerSecondary);
    EXPECT_EQ(series->GetSegmentPath(PointOf(400, 800)), upper);

    auto segment = series->CreateSegment(PointOf(400, 800).north, PointOf(400, 800).east, 400, 400, false, false,
                                         false, 2);
    EXPECT_EQ(segment->GetPath(), upper);
    EXPECT_FALSE(segment->IsMissing());
}

TEST_F(SeriesFiles, WindowsStyleSeriesPathsUseSlashes)
{
    const std::string file = SeriesFolderWriter(primary / "Maps" / "Topo50", ".dig").Add(0, 400, "v");
    SeriesRow row = Row("Maps\\Topo50");
    row.bDigital = true;
    auto series = Load(row);
    EXPECT_EQ(series->sPrimaryPath, (primary / "Maps/Topo50").string());
    EXPECT_EQ(series->GetSegmentPath(PointOf(0, 400)), file);
}

TEST_F(SeriesFiles, OverlayFilesAreVectorFilesOfTheirOwnTree)
{
    SeriesFolderWriter(primary / "Topo", ".jpg").Add(400, 400, "raster");
    const std::string overlay = SeriesFolderWriter(secondary / "Extra" / "Overlay", ".dig").Add(400, 400, "o");
    SeriesRow row = Row();
    row.sOverlayPath = "Extra\\Overlay";
    auto series = Load(row);
    EXPECT_EQ(series->sPrimaryOverlayPath, (primary / "Extra/Overlay").string());
    EXPECT_EQ(series->sSecondaryOverlayPath, (secondary / "Extra/Overlay").string());
    EXPECT_EQ(BuildOverlayPath(*series, 400, 400), overlay);
    EXPECT_EQ(BuildOverlayPath(*series, 0, 0), (secondary / "Extra/Overlay/000000/000000.dig").string());

    const CGroundPoint point = PointOf(400, 400);
    auto withOverlay = series->CreateSegment(point.north, point.east, 400, 400, false, false, true, 2);
    EXPECT_EQ(withOverlay->GetOverlayPath(), overlay);
    auto without = series->CreateSegment(point.north, point.east, 400, 400, false, false, false, 2);
    EXPECT_EQ(without->GetOverlayPath(), "");

    // Without an overlay folder no overlay path is formed.
    auto plain = Load(Row());
    EXPECT_EQ(BuildOverlayPath(*plain, 400, 400), "");
    EXPECT_EQ(plain->sPrimaryOverlayPath, "");
}

TEST_F(SeriesFiles, SegmentsWithoutAFileAreMissing)
{
    SeriesFolderWriter(primary / "Topo", ".jpg").Add(400, 400, "raster");
    auto series = Load(Row());
    const CGroundPoint present = PointOf(400, 400);
    const CGroundPoint sea = PointOf(800, 800);
    EXPECT_FALSE(series->CreateSegment(present.north, present.east, 400, 400, false, false, false, 2)->IsMissing());
    EXPECT_TRUE(series->CreateSegment(sea.north, sea.east, 400, 400, false, false, false, 2)->IsMissing());
    EXPECT_TRUE(series->CreateSegmentFromKey("000800 000800", 400, 400, false, false, false, 2)->IsMissing());
}

TEST_F(SeriesFiles, NegativeOffsetsNameNoFile)
{
    // A file that a negative offset's text would name if it were formed.
    SeriesFolderWriter(primary / "Topo", ".jpg").Add(-400, 0, "x");
    auto series = Load(Row());
    const CGroundPoint northOfOrigin{kNorth + 500, kEast + 500};
    EXPECT_EQ(series->GetSegmentKey(northOfOrigin), "-00400 000000");
    EXPECT_EQ(series->GetSegmentPath(northOfOrigin), "");
    EXPECT_EQ(BuildSegmentPath(*series, -400, 0), "");
    EXPECT_EQ(series->BuildPrimarySegmentPath(northOfOrigin), "");
    EXPECT_FALSE(series->SegmentExists(northOfOrigin.north, northOfOrigin.east));
    EXPECT_TRUE(
        series->CreateSegment(northOfOrigin.north, northOfOrigin.east, 400, 400, false, false, false, 2)->IsMissing());
}

// A missing segment (the sea) is looked for on every draw: the folder listing
// read the first time serves every later look-up, so a file given a name that
// differs in case afterwards is not seen, while one with the exact name is.
TEST_F(SeriesFiles, FolderListingsAreReadOncePerSeries)
{
    SeriesFolderWriter writer(primary / "Topo", ".jpg");
    writer.Add(400, 400, "raster");
    auto series = Load(Row());
    EXPECT_EQ(series->GetSegmentPath(PointOf(400, 800)), "");
    SeriesFolderWriter(primary / "Topo", ".jpg", true).Add(400, 800, "late");
    EXPECT_EQ(series->GetSegmentPath(PointOf(400, 800)), "");
    const std::string exact = writer.Add(400, 1200, "late");
    EXPECT_EQ(series->GetSegmentPath(PointOf(400, 1200)), exact);
}

TEST_F(SeriesFiles, AvailabilityNeedsTheSeriesFolderOrPackedFile)
{
    auto missing = Load(Row("Topo"));
    EXPECT_FALSE(missing->IsAvailable());

    fs::create_directories(secondary / "TOPO");
    EXPECT_TRUE(Load(Row("Topo"))->IsAvailable());

    // A file is no series folder; a packed series may be a file or a folder.
    std::ofstream(primary / "Plain") << "x";
    EXPECT_FALSE(Load(Row("Plain"))->IsAvailable());
    std::ofstream(primary / "Packed.sqlite") << "x";
    EXPECT_TRUE(Load(Row("Packed.sqlite"))->IsAvailable());
    std::ofstream(secondary / "OTHER.SQLITE") << "x";
    EXPECT_TRUE(Load(Row("Other.sqlite"))->IsAvailable());

    // Without maps folders nothing is installed, and no root-based path is formed.
    TempFolder temp2;
    auto unset = LoadSeries(temp2, Row("tmp"), "", "");
    EXPECT_EQ(unset->sPrimaryPath, "");
    EXPECT_EQ(unset->sSecondaryPath, "");
    EXPECT_FALSE(unset->IsAvailable());
    EXPECT_EQ(BuildSegmentPath(*unset, 0, 0), "");
}

TEST_F(SeriesFiles, SampleCentreIsTheLargestSegmentOfTheMiddleRowFolder)
{
    SeriesFolderWriter writer(primary / "Topo", ".jpg");
    writer.Add(0, 0, std::string(5000, 'a'));
    writer.Add(400, 0, std::string(100, 'a'));
    // A tie of the largest: the first in name order wins, whatever the case of its extension.
    writer.Add(400, 400, std::string(300, 'a'));
    SeriesFolderWriter(primary / "Topo", ".jpg", true).Add(400, 800, std::string(300, 'a'));
    SeriesFolderWriter(primary / "Topo", ".txt").Add(400, 1200, std::string(9000, 'a'));
    writer.Add(800, 0, std::string(5000, 'a'));
    auto series = Load(Row());
    // Row 400, column 400: the segment from 1 to 2 km east and south of the origin.
    EXPECT_EQ(series->GetSampleSegmentCentre(), (CGroundPoint{kNorth - 1500, kEast + 1500}));

    // The larger one later in name order is taken once it is larger.
    writer.Add(400, 800, std::string(301, 'a'));
    fs::remove(primary / "Topo/000400/000800.JPG");
    EXPECT_EQ(series->GetSampleSegmentCentre(), (CGroundPoint{kNorth - 1500, kEast + 2500}));
}

TEST_F(SeriesFiles, SampleCentreFallsBackToTheSecondaryFolder)
{
    fs::create_directories(primary / "Topo");
    SeriesFolderWriter(secondary / "Topo", ".dig").Add(1200, 800, "v");
    SeriesRow row = Row();
    row.bDigital = true;
    auto series = Load(row);
    EXPECT_EQ(series->GetSampleSegmentCentre(), (CGroundPoint{kNorth - 3500, kEast + 2500}));

    // No row folder with a segment anywhere: no sample.
    fs::remove_all(secondary / "Topo");
    fs::create_directories(primary / "Topo" / "000400");
    EXPECT_EQ(Load(row)->GetSampleSegmentCentre(), CGroundPoint());
}

TEST_F(SeriesFiles, SampleCentreSkipsFilesThatCannotBeRead)
{
    SeriesFolderWriter writer(primary / "Topo", ".jpg");
    writer.Add(400, 0, std::string(100, 'a'));
    fs::create_symlink(primary / "nowhere.jpg", primary / "Topo/000400/000400.jpg");
    ASSERT_EQ(mkfifo((primary / "Topo/000400/000800.jpg").c_str(), 0600), 0);
    auto series = Load(Row());
    EXPECT_EQ(series->GetSampleSegmentCentre(), (CGroundPoint{kNorth - 1500, kEast + 500}));
}

} // namespace series_files_test
