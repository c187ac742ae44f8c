// Map series: the description read from a "Series" row, zoom steps, segment
// offsets, keys and rectangles, segments made from points and keys, rows whose
// segment sizes are unusable, and the list's choice of an available series.
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "geodata/series/SourceMaps.h"
#include "SeriesTestHelpers.h"
#include "support/TableFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace source_map_test {

using series_test::LoadSeries;

namespace {

using series_test::kEast;
using series_test::kNorth;

// 400-pixel segments of 1 km (2.5 m a pixel) from (6000000, 1000000).
SeriesRow Row()
{
    // Only the origin and the path are set here; every other field keeps its SeriesRow default.
    // The tests below rely on those defaults to give 400-pixel segments at 2.5 m a pixel and an
    // offset step of 400.
    return series_test::RowWithPath("Test");
}

} // namespace

TEST(SourceMap, DescriptionComesFromTheRowByName)
{
    TempFolder temp;
    SeriesRow row = Row();
    row.sSeriesName = "Topo50";
    row.sSeriesID = "NZTopo50";
    row.sLegend = "Topo50Legend";
    row.sProjection = "NZTM";
    row.sProjection2 = "NZMG";
    row.sDatum1 = "NZGD2000";
    row.sDatum2 = "WGS84";
    row.sCopyright = "Crown copyright";
    row.sSeriesDisplayName = "NZ Topo 1:50k";
    row.sClass = "Topo";
    row.sSeriesPath = "Maps\\Topo50";
    // The fraction is dropped, so fScale reads back as 50000.
    row.fScale = 50000.7;
    row.iDigitalFormat = 2;
    row.iGridSpacing = 1000;
    // These scale percents become zoom steps through the same table that ScalePercentToZoomStep
    // uses: 50 gives step 1 and 800 gives step 9.
    row.iMinScale = 50;
    row.iMaxScale = 800;
    row.bHidden = true;
    row.b3D = true;
    // The series path is appended to both maps folders. Its backslash comes back as a forward
    // slash in GetSeriesPath and in both joined paths.
    auto series = LoadSeries(temp, row, "/maps", "/maps2");

    EXPECT_EQ(series->GetSeriesName(), "Topo50");
    EXPECT_EQ(series->GetSeriesID(), "NZTopo50");
    EXPECT_EQ(series->GetLegend(), "Topo50Legend");
    EXPECT_EQ(series->GetProjection(), "NZTM");
    EXPECT_EQ(series->GetProjection2(), "NZMG");
    EXPECT_EQ(series->GetDatum1(), "NZGD2000");
    EXPECT_EQ(series->GetDatum2(), "WGS84");
    EXPECT_EQ(series->GetCopyright(), "Crown copyright");
    EXPECT_EQ(series->GetDisplayName(), "NZ Topo 1:50k");
    EXPECT_EQ(series->GetClass(), "Topo");
    EXPECT_EQ(series->GetSeriesPath(), "Maps/Topo50");
    EXPECT_EQ(series->sPrimaryPath, "/maps/Maps/Topo50");
    EXPECT_EQ(series->sSecondaryPath, "/maps2/Maps/Topo50");
    EXPECT_EQ(series->sPrimaryOverlayPath, "");
    EXPECT_EQ(series->fScale, 50000);
    EXPECT_EQ(series->iDigitalFormat, 2);
    EXPECT_EQ(series->GetGridSpacing(), std::make_pair(1000, 1000));
    // 2.5 m × 400 pixels.
    EXPECT_EQ(series->GetSegmentGroundSize(), std::make_pair(1000, 1000));
    EXPECT_EQ(series->iSegmentPixelWidth, 400);
    EXPECT_EQ(series->iSegmentPixelHeight, 400);
    EXPECT_EQ(series->GetOrigin(), (CGroundPoint{kNorth, kEast}));
    EXPECT_EQ(series->iMinZoomStep, 1);
    EXPECT_EQ(series->iMaxZoomStep, 9);
    EXPECT_TRUE(series->bHidden);
    EXPECT_TRUE(series->b3D);
    // bDigital stays false even though iDigitalFormat is 2. The format number alone does not set
    // it.
    EXPECT_FALSE(series->bDigital);
    EXPECT_FALSE(series->bPacked);
}

TEST(SourceMap, MissingColumnsGiveEmptyValues)
{
    TempFolder temp;
    // The file's one column has type code 1 (text) and is named sSeriesName, so every other lookup
    // by column name misses.
    TableFileWriter file({{1, "sSeriesName"}});
    file.Text("Bare");
    CMemoryTable table("Series");
    ASSERT_TRUE(table.LoadFromFile(temp.Write("Series.dat", file.Bytes()), nullptr));
    CSourceMap series;
    // LoadDescription reads row 0 of the table directly. No maps folders are involved, so no
    // primary or secondary path is formed.
    series.LoadDescription(table, 0);
    EXPECT_EQ(series.GetSeriesName(), "Bare");
    EXPECT_EQ(series.GetSeriesPath(), "");
    EXPECT_EQ(series.fScale, 0);
    EXPECT_EQ(series.fScaleFactor, 0.0);
    EXPECT_FALSE(series.bPacked);
    // With no resolution or pixel columns, the ground size is 0 × 0. Both scale percents read as
    // 0, and ScalePercentToZoomStep gives 3 for 0, so the zoom range is 3..3.
    EXPECT_EQ(series.GetSegmentGroundSize(), std::make_pair(0, 0));
    EXPECT_EQ(series.iMinZoomStep, 3);
    EXPECT_EQ(series.iMaxZoomStep, 3);
}

TEST(SourceMap, ConstructedSeriesAllowsZoomStepsZeroToSeven)
{
    CSourceMap series;
    // A series that is only constructed, without LoadDescription, keeps the range 0..7. A row with
    // no scale columns gives 3..3 instead.
    EXPECT_EQ(series.iMinZoomStep, 0);
    EXPECT_EQ(series.iMaxZoomStep, 7);
    EXPECT_EQ(series.GetPackedDatabasePath(), "");
}

TEST(SourceMap, PackedSeriesAreKnownByTheirExtensionInAnyCase)
{
    TempFolder temp;
    struct Case {
        const char* path;
        bool packed;
    };
    // A path is packed only when it ends in ".sqlite", in any case. A bare "sqlite" has no dot,
    // and ".sqlite3" has one character more.
    const Case cases[] = {{"Topo.sqlite", true}, {"Topo.SQLITE", true}, {"Maps\\Topo.SQLite", true},
                          {"sqlite", false},      {"Topo.sqlite3", false}, {"Topo", false}};
    for (const Case& c : cases) {
        SeriesRow row = Row();
        row.sSeriesPath = c.path;
        // The same folder serves every case, because each LoadSeries call writes Series.dat
        // afresh.
        EXPECT_EQ(LoadSeries(temp, row, "/maps")->bPacked, c.packed) << c.path;
    }
}

TEST(SourceMap, ScalePercentsMapToZoomSteps)
{
    // The table lists every percent that has its own step. The values not listed (0, a negative,
    // and 99) all give the default step 3.
    const std::pair<int, int> table[] = {{2, -5}, {5, -4},  {10, -3},  {15, -2},  {20, -1}, {33, 0},
                                         {50, 1}, {75, 2},  {100, 3},  {150, 4},  {200, 5}, {300, 6},
                                         {400, 7}, {600, 8}, {800, 9}, {1200, 10}, {0, 3},   {-5, 3}, {99, 3}};
    for (auto [percent, step] : table)
        EXPECT_EQ(ScalePercentToZoomStep(percent), step) << percent;
}

TEST(SourceMap, CoordinateSystemComesFromTheProjectionTextWithCase)
{
    TempFolder temp;
    // The projection text must match exactly. Lower case, a trailing space, empty text and a bare
    // "UTM" all give 0.
    const std::pair<const char*, int> table[] = {{"NZMG", 1}, {"NZTM", 2}, {"UTM4", 3}, {"CITM", 4},
                                                 {"nztm", 0}, {"NZTM ", 0}, {"", 0},    {"UTM", 0}};
    for (auto [projection, kind] : table) {
        SeriesRow row = Row();
        row.sProjection = projection;
        EXPECT_EQ(LoadSeries(temp, row, "/maps")->GetCoordinateSystem(), kind) << projection;
    }
}

TEST(SourceMap, OffsetsKeysAndRectanglesOfPoints)
{
    TempFolder temp;
    struct Case {
        double scaleFactor;
        int dNorth; // metres north of the origin
        int dEast;  // metres east of the origin
        const char* key;
        CMapRect rect; // relative to the origin
    };
    // The key is the north index and then the east index, each times the offset step (400 × scale
    // factor). For example, -1500 and 1200 are both index 1, which gives 400 and "000400". A point
    // on a boundary (-1000, 1000) belongs to the following segment, while -999 and 999 stay in
    // segment 0. The indices use floor, so 500 north is index -1, written "-00400". East 2500000
    // is index 2500, and 2500 × 400 = 1000000 needs seven digits. The scale factor changes only
    // the key: ground rectangles stay 1 km.
    const Case cases[] = {
        // 1.2 km east and 1.5 km south: the second row and column.
        {1.0, -1500, 1200, "000400 000400", {1000, -1000, 2000, -2000}},
        {1.0, 0, 0, "000000 000000", {0, 0, 1000, -1000}},
        {1.0, -999, 999, "000000 000000", {0, 0, 1000, -1000}},
        {1.0, -1000, 1000, "000400 000400", {1000, -1000, 2000, -2000}},
        // West and north of the origin offsets round down: the segment holding
        // the point is one before segment 0 (no file names it), not segment 0.
        {1.0, 500, -500, "-00400 -00400", {-1000, 1000, 0, 0}},
        {1.0, 1000, -1000, "-00400 -00400", {-1000, 1000, 0, 0}},
        {1.0, 1500, -1500, "-00800 -00800", {-2000, 2000, -1000, 1000}},
        {2.0, 500, -500, "-00800 -00800", {-1000, 1000, 0, 0}},
        // A scale factor of 2 steps offsets by 800.
        {2.0, -1500, 1200, "000800 000800", {1000, -1000, 2000, -2000}},
        // Far east: seven digits.
        {1.0, -500, 2500000, "000000 1000000", {2500000, 0, 2501000, -1000}},
    };
    for (const Case& c : cases) {
        SeriesRow row = Row();
        row.fScaleFactor = c.scaleFactor;
        auto series = LoadSeries(temp, row, "/maps");
        const CGroundPoint point{kNorth + c.dNorth, kEast + c.dEast};
        EXPECT_EQ(series->GetSegmentKey(point), c.key) << c.dNorth << ", " << c.dEast;
        // Rectangles are left, top, right, bottom and then a grid kind. A point's rectangle
        // carries grid kind 0.
        CMapRect expected{kEast + c.rect.left, kNorth + c.rect.top, kEast + c.rect.right, kNorth + c.rect.bottom, 0};
        EXPECT_EQ(series->GetSegmentRect(point), expected) << c.key;
        std::optional<tarnwick::SegmentOffsets> offsets = series->GetSegmentOffsets(point);
        ASSERT_TRUE(offsets);
        // The column and row from GetSegmentOffsets are fed back through GetSegmentRectFromIndex.
        // They must give the same rectangle as GetSegmentRect, so the two routes agree.
        EXPECT_EQ(series->GetSegmentRectFromIndex(offsets->column, offsets->row), expected) << c.key;
    }
}

TEST(SourceMap, RectanglesSnapToSegmentBoundaries)
{
    TempFolder temp;
    auto series = LoadSeries(temp, Row(), "/maps");
    struct Case {
        CMapRect rect;     // relative to the origin
        CMapRect snapped;  // relative to the origin
    };
    // The tenth is 100 m of a 1000 m segment. 1950 lies 50 m before 2000, so it moves forward to
    // 2000. 1899 lies 101 m before, so it falls back to 1000. A right of 2500 goes to 3000, the
    // boundary beyond it. Top and bottom follow the same rules southward. The grid kind passes
    // through unchanged.
    const Case cases[] = {
        // Left and top move back to the boundary at or before them...
        {{1500, -1500, 2500, -2500, 2}, {1000, -1000, 3000, -3000, 2}},
        // ... unless they lie within a tenth of the next one.
        {{1950, -1950, 2500, -2500, 2}, {2000, -2000, 3000, -3000, 2}},
        {{1899, -1899, 2500, -2500, 2}, {1000, -1000, 3000, -3000, 2}},
        // Right and bottom on a boundary move one whole segment beyond it.
        {{0, 0, 2000, -2000, 1}, {0, 0, 3000, -3000, 1}},
        {{1000, -1000, 1001, -1001, 0}, {1000, -1000, 2000, -2000, 0}},
    };
    for (const Case& c : cases) {
        CMapRect rect{kEast + c.rect.left, kNorth + c.rect.top, kEast + c.rect.right, kNorth + c.rect.bottom,
                      c.rect.gridKind};
        CMapRect expected{kEast + c.snapped.left, kNorth + c.snapped.top, kEast + c.snapped.right,
                          kNorth + c.snapped.bottom, c.snapped.gridKind};
        EXPECT_EQ(series->SnapRectToSegments(rect), expected) << c.rect.left << ", " << c.rect.top;
    }
}

TEST(SourceMap, SegmentsMadeFromPointsAndKeysCarryTheirBounds)
{
    TempFolder temp;
    SeriesRow row = Row();
    row.sSeriesPath = "Topo.sqlite";
    // The primary maps folder is the temporary folder itself, so the packed series' primary path
    // ends in "Topo.sqlite".
    auto series = LoadSeries(temp, row, temp.Path().string());

    auto fromPoint = series->CreateSegment(kNorth - 1500, kEast + 1200, 400, 400, false, true, false, 3);
    ASSERT_TRUE(fromPoint);
    EXPECT_EQ(fromPoint->GetKey(), "000400 000400");
    // A segment of a packed series takes the series' primary path, the .sqlite file, rather than a
    // path of its own.
    EXPECT_EQ(fromPoint->GetPath(), series->sPrimaryPath);
    EXPECT_EQ(fromPoint->GetSeries(), series.get());
    // A point 1500 m south and 1200 m east of the origin lands in the segment that spans 1000–2000
    // m on both axes.
    EXPECT_EQ(fromPoint->GetTop(), kNorth - 1000);
    EXPECT_EQ(fromPoint->GetBottom(), kNorth - 2000);
    EXPECT_EQ(fromPoint->GetLeft(), kEast + 1000);
    EXPECT_EQ(fromPoint->GetRight(), kEast + 2000);
    EXPECT_TRUE(fromPoint->GetDrawGrid());
    EXPECT_FALSE(fromPoint->GetDrawOverlay());
    EXPECT_EQ(fromPoint->GetDetailLevel(), 3);
    EXPECT_FALSE(fromPoint->IsMissing()); // packed segments find out when they load

    // The key may be written with or without the space between its two six-digit parts. The
    // segment always keeps the spaced form.
    for (const char* key : {"000400 000400", "000400000400"}) {
        auto fromKey = series->CreateSegmentFromKey(key, 400, 400, true, false, true, 1);
        ASSERT_TRUE(fromKey) << key;
        EXPECT_EQ(fromKey->GetKey(), "000400 000400");
        EXPECT_EQ(fromKey->GetTop(), kNorth - 1000);
        EXPECT_EQ(fromKey->GetLeft(), kEast + 1000);
        EXPECT_TRUE(fromKey->IsPrintMode());
    }
    // Text that does not parse as a key gives no segment.
    EXPECT_FALSE(series->CreateSegmentFromKey("not a key", 400, 400, false, false, false, 2));
}

TEST(SourceMap, InitKeepsSegmentWidthsBetween64And8192)
{
    struct Case {
        int width, height;
        int expectedWidth, expectedHeight;
    };
    // A width under 64 doubles both sides until the width reaches 64, so 20 becomes 40 and then
    // 80, and 20 × 20 becomes 80 × 80. A width over 8192 halves both sides with integer division:
    // 20000 becomes 5000, and 8193 × 3 becomes 4096 × 1. Only the width is tested against the
    // limits, so 64 × 10 keeps its height of 10. Widths of 0 or below end at 64, with the heights
    // listed.
    const Case cases[] = {{20, 20, 80, 80},       {20000, 20000, 5000, 5000}, {400, 300, 400, 300},
                          {64, 10, 64, 10},       {8192, 8192, 8192, 8192},   {8193, 3, 4096, 1},
                          {0, 0, 64, 64},         {-5, 7, 64, 448},           {1, 1, 64, 64}};
    for (const Case& c : cases) {
        CMapSegment segment;
        segment.Init(0, 0, c.width, c.height, false, 2);
        EXPECT_EQ(segment.GetWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(segment.GetHeight(), c.expectedHeight) << c.width << " x " << c.height;
    }
}

// A row whose pixel size, ground size or offset step is below 1 would divide by
// zero: such a series is not available and maps no point to a segment.
TEST(SourceMap, UnusableSegmentSizesGiveEmptyGeometry)
{
    TempFolder temp;
    // The series folder exists on disk, so only the unusable sizes can make these series
    // unavailable.
    std::filesystem::create_directories(temp.Path() / "Test" / "000000");
    struct Case {
        const char* what;
        double pixels, resolution, scaleFactor;
    };
    // The ground size is pixels × resolution, which is 0 or -1000 in the first three cases. The
    // offset step is pixels × scale factor, which is 400 × 0.001 = 0.4 or 0 in the last two. Each
    // of these is below 1.
    const Case cases[] = {{"no pixels", 0, 2.5, 1.0},
                          {"no ground size", 400, 0.0, 1.0},
                          {"negative resolution", 400, -2.5, 1.0},
                          {"no offset step", 400, 2.5, 0.001},
                          {"no scale factor", 400, 2.5, 0.0}};
    for (const Case& c : cases) {
        SeriesRow row = Row();
        row.sSeriesName = c.what;
        row.fPixelsPerSegment = c.pixels;
        row.fResolution = c.resolution;
        row.fScaleFactor = c.scaleFactor;
        auto series = LoadSeries(temp, row, temp.Path().string());
        const CGroundPoint point{kNorth - 1500, kEast + 1200};
        EXPECT_FALSE(series->HasSegmentGeometry()) << c.what;
        EXPECT_FALSE(series->IsAvailable()) << c.what;
        // This is asked twice on purpose, so the log check below can show that repeated asking
        // writes no second line.
        EXPECT_FALSE(series->IsAvailable()) << c.what;
        EXPECT_EQ(series->GetSegmentKey(point), "") << c.what;
        EXPECT_EQ(series->GetSegmentRect(point), CMapRect()) << c.what;
        EXPECT_EQ(series->GetSegmentRectFromIndex(400, 400), CMapRect()) << c.what;
        // All four sides become 0 while grid kind 2 is kept.
        EXPECT_EQ(series->SnapRectToSegments({1, 2, 3, 4, 2}), (CMapRect{0, 0, 0, 0, 2})) << c.what;
        EXPECT_FALSE(series->CreateSegment(point.north, point.east, 400, 400, false, false, false, 2)) << c.what;
        EXPECT_FALSE(series->CreateSegmentFromKey("000400 000400", 400, 400, false, false, false, 2)) << c.what;
        // A series with no geometry has no sample segment either, so its centre is a default
        // point.
        EXPECT_EQ(series->GetSampleSegmentCentre(), CGroundPoint()) << c.what;
        EXPECT_EQ(series->GetSegmentPath(point), "") << c.what;
        EXPECT_FALSE(series->SegmentExists(point.north, point.east)) << c.what;
        // Logged once, however often it is asked.
        const std::string log = series_test::ReadLog();
        // Each case has its own series name, so its line can be told apart from the other cases'
        // lines in the shared log.
        const std::string line = std::string("Series ") + c.what + " is not available";
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << c.what;
        // Searching again from one character past the first hit must find no second copy.
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << c.what;
    }
}

TEST(SourceMaps, FindAvailableSkipsSeriesThatAreNotInstalled)
{
    TempFolder temp;
    std::filesystem::create_directories(temp.Path() / "B");
    // Only the "B" and "A2" series folders exist. "Missing" has none, which is what makes the
    // first series unavailable.
    std::filesystem::create_directories(temp.Path() / "A2");
    CSourceMaps list;
    auto add = [&](const char* name, const char* path) {
        SeriesRow row = Row();
        row.sSeriesName = name;
        row.sSeriesPath = path;
        list.push_back(LoadSeries(temp, row, temp.Path().string()));
        return list.back().get();
    };
    add("A", "Missing");
    CSourceMap* b = add("B", "B");
    CSourceMap* a2 = add("A", "A2");

    // An empty name gives the first available series in list order. The first "A" is skipped
    // because it is not installed.
    EXPECT_EQ(list.FindAvailable(""), b);
    // Two series share the name "A". The first is skipped, so the second, which is installed, is
    // returned.
    EXPECT_EQ(list.FindAvailable("A"), a2);
    EXPECT_EQ(list.FindAvailable("B"), b);
    // Name matching is case-sensitive, so "a" finds nothing.
    EXPECT_EQ(list.FindAvailable("a"), nullptr);
    EXPECT_EQ(list.FindAvailable("C"), nullptr);
    // After DeleteAll the list is empty, and even an empty name finds nothing.
    list.DeleteAll();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.FindAvailable(""), nullptr);
}

} // namespace source_map_test
