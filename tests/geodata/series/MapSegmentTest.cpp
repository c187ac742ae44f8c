// Map segments: raster loads (sizes, scaled decodes, gamma, grid lines,
// elevation blocks), vector loads (features by code, grid), drawing into
// painters, altitudes and pixel colours, and damaged files drawn white.
#include "geodata/series/GammaTables.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "SegmentLoadGate.h"
#include "SeriesTestHelpers.h"
#include "support/PackedSeriesWriter.h"
#include "support/RasterSegmentWriter.h"
#include "support/SeriesFolderWriter.h"
#include "support/TestPatternJpeg.h"
#include "support/VectorSegmentWriter.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstdlib>
#include <new>

namespace map_segment_test {

using series_test::kEast;
using series_test::kNorth;

namespace {

// Restores the identity curve however a test ends.
struct GammaGuard {
    // Building with option 0 in the destructor gives back the identity table, so a failed
    // expectation inside a test cannot leave brightened tables for the tests after it.
    explicit GammaGuard(int gamma) { BuildGammaTables(gamma); }
    ~GammaGuard() { BuildGammaTables(0); }
};

// Returns the largest difference on any one colour channel between the decoded image and the
// synthetic pattern. Each pixel centre is mapped back into pattern coordinates: for a 200-pixel
// image of a 400-pixel pattern sx is 2, so pixel 0 samples 0.5 and pixel 199 samples 398.5. The
// clamp to the last pattern pixel keeps upscaled edges from sampling past the pattern.
int WorstPatternError(const QImage& image, int patternWidth, int patternHeight)
{
    const double sx = static_cast<double>(patternWidth) / image.width();
    const double sy = static_cast<double>(patternHeight) / image.height();
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The expected colour is read as 0xRRGGBB, matching the shifts used on it below.
            const uint32_t expected = TestPatternColour(std::min((x + 0.5) * sx - 0.5, patternWidth - 1.0),
                                                        std::min((y + 0.5) * sy - 0.5, patternHeight - 1.0),
                                                        patternWidth, patternHeight);
            const QRgb pixel = image.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(pixel) - int(expected >> 16 & 0xFF)),
                              std::abs(qGreen(pixel) - int(expected >> 8 & 0xFF)),
                              std::abs(qBlue(pixel) - int(expected & 0xFF))});
        }
    return worst;
}

// Adds raster-series and loading helpers to the two-folder fixture. Every helper places its data
// in segment (0, 0).
class MapSegments : public series_test::TwoMapsFolders {
protected:
    // A raster folder series whose segment (0, 0) holds the bytes.
    std::unique_ptr<CSourceMap> RasterSeries(const std::string& bytes, SeriesRow row = series_test::RowWithPath("Topo"))
    {
        // The file goes into the fixture's primary folder under the row's "Topo" path, so the
        // default row finds it.
        SeriesFolderWriter(primary / "Topo", ".jpg").Add(0, 0, bytes);
        return Load(row);
    }

    // The point asked for is half a kilometre south and east of the origin, inside segment (0, 0).
    // The third flag, the overlay, is always off here, and Load runs at once so callers see the
    // finished segment.
    static std::unique_ptr<CMapSegment> Loaded(CSourceMap& series, int width, int height, bool printMode = false,
                                               bool drawGrid = false)
    {
        auto segment = series.CreateSegment(kNorth - 500, kEast + 500, width, height, printMode, drawGrid, false, 2);
        segment->Load();
        return segment;
    }
};

// A vector series (folder or packed) in the folder whose segment (0, 0) holds the body.
std::unique_ptr<CSourceMap> VectorSeries(const TempFolder& temp, const std::string& body, bool packed,
                                         SeriesRow row = {})
{
    // Only the placement and path come from the helper row. The caller's other fields, such as
    // scale, series ID or grid settings, survive, and bDigital is forced on so the file is read as
    // vector data.
    const SeriesRow placed = series_test::RowWithPath(packed ? "V.sqlite" : "V");
    row.fNorthOrigin = placed.fNorthOrigin;
    row.fEastOrigin = placed.fEastOrigin;
    row.sSeriesPath = placed.sSeriesPath;
    row.bDigital = true;
    if (packed)
        PackedSeriesWriter(temp.File("V.sqlite")).Add(0, 0, VectorSegmentFileBytes(body));
    else
        SeriesFolderWriter(temp.Path() / "V", ".dig").Add(0, 0, VectorSegmentFileBytes(body));
    return series_test::LoadSeries(temp, row, temp.Path().string());
}

} // namespace

TEST_F(MapSegments, RasterImagesAreDecodedAtTheSizeAsked)
{
    // A 400 × 400 source, so each case below reads as a ratio of the request to the image.
    auto series = RasterSeries(MakeTestPatternJpeg(400, 400));
    struct Case {
        int requested;
        bool printMode;
        int expected;
    };
    const Case cases[] = {
        {400, false, 400},  // its own size: no resampling
        {200, false, 200},  // decoded at half size
        {150, false, 150},  // decoded at half size, then smoothed down
        {100, false, 100},  // a quarter
        {1000, false, 1000}, // up to 2.5 times: stretched
        {1200, false, 600},  // 3 times or more: only doubled
        {1200, true, 400},   // a printer gets the image as it is
        {1000, true, 1000},
    };
    // Every request is square, so width and height follow the same rule and only one expected side
    // is listed.
    for (const Case& c : cases) {
        auto segment = Loaded(*series, c.requested, c.requested, c.printMode);
        ASSERT_FALSE(segment->IsMissing()) << c.requested;
        EXPECT_TRUE(segment->IsLoaded());
        const QImage& image = segment->GetImage();
        EXPECT_EQ(image.size(), QSize(c.expected, c.expected)) << c.requested << (c.printMode ? " print" : "");
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(segment->GetWidth(), c.expected);
        EXPECT_EQ(segment->GetRequestedWidth(), c.requested);
        // With no elevation block, the reported size is exactly the image's pixel storage.
        EXPECT_EQ(segment->GetByteSize(), static_cast<double>(image.sizeInBytes()));
        // Only downscaled or same-size images are compared with the pattern. Same size allows 4
        // levels of JPEG error, while resampled ones allow 8.
        if (c.requested <= 400) {
            EXPECT_LE(WorstPatternError(image, 400, 400), c.requested == 400 ? 4 : 8) << c.requested;
        }
    }
}

TEST_F(MapSegments, TheThreeTimesRuleIsMeasuredAgainstTheImage)
{
    // The width of 900 is three times the 300-pixel image but the height of 600 only twice. Both
    // sides are still halved to 450 × 300, so the screen rule follows the width, while printing
    // keeps the image's own 300 × 300.
    auto series = RasterSeries(MakeTestPatternJpeg(300, 300));
    auto screen = Loaded(*series, 900, 600);
    EXPECT_EQ(screen->GetImage().size(), QSize(450, 300));
    auto print = Loaded(*series, 900, 600, true);
    EXPECT_EQ(print->GetImage().size(), QSize(300, 300));
}

TEST_F(MapSegments, GammaBrightensMidTonesOnScreenOnly)
{
    {
        // Option 100 maps input 64 to 128, so mid-tones brighten. The scope ends the guard, and
        // the table must then return to identity, as checked below.
        GammaGuard gamma(100);
        EXPECT_EQ(tarnwick::ScreenGammaTable()[64], 128);
        EXPECT_FALSE(tarnwick::ScreenGammaIsIdentity());
    }
    EXPECT_TRUE(tarnwick::ScreenGammaIsIdentity());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(tarnwick::ScreenGammaTable()[static_cast<size_t>(i)], i);

    // Pixel (20, 30) is read at the image's own size, so no resampling mixes with the gamma
    // mapping.
    auto series = RasterSeries(MakeTestPatternJpeg(64, 64));
    const QRgb plain = Loaded(*series, 64, 64)->GetImage().pixel(20, 30);
    GammaGuard gamma(100);
    // The second load happens while the guard is alive. Each channel must be exactly the table
    // entry for the plain value, which shows the table is applied per channel after decoding.
    const QRgb bright = Loaded(*series, 64, 64)->GetImage().pixel(20, 30);
    EXPECT_EQ(qRed(bright), tarnwick::ScreenGammaTable()[static_cast<size_t>(qRed(plain))]);
    EXPECT_EQ(qGreen(bright), tarnwick::ScreenGammaTable()[static_cast<size_t>(qGreen(plain))]);
    EXPECT_EQ(qBlue(bright), tarnwick::ScreenGammaTable()[static_cast<size_t>(qBlue(plain))]);
    // A print-mode load under the same gamma must give the plain pixel, so gamma is a screen-only
    // step.
    EXPECT_EQ(Loaded(*series, 64, 64, true)->GetImage().pixel(20, 30), plain);
}

TEST(GammaTables, OptionsOutsideTheCurvesRangeAreClamped)
{
    // -100 divided by zero and below it the exponent turned negative.
    for (int gamma : {-100, -1000, -90}) {
        BuildGammaTables(gamma);
        EXPECT_EQ(tarnwick::ScreenGammaTable()[0], 0) << gamma;
        EXPECT_EQ(tarnwick::ScreenGammaTable()[255], 255) << gamma;
        EXPECT_LT(tarnwick::ScreenGammaTable()[128], 128) << gamma;
    }
    // A very large option is clamped: entry 1 must equal 255·(1/255)^0.1 rounded, the value for an
    // exponent of 0.1.
    BuildGammaTables(100000);
    EXPECT_EQ(tarnwick::ScreenGammaTable()[1], static_cast<int>(255 * std::pow(1 / 255.0, 0.1) + 0.5));
    // Resets the shared tables, because this test has no guard.
    BuildGammaTables(0);
}

TEST_F(MapSegments, DamagedRasterFilesAreMissingAndDrawWhite)
{
    const std::string jpeg = MakeTestPatternJpeg(64, 64);
    std::string huge = jpeg;
    // The scan looks for the JPEG baseline start-of-frame marker; its height and width fields lie
    // five to eight bytes past it. Stopping at i + 8 < size keeps all four writes inside the
    // string.
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (static_cast<uint8_t>(huge[i]) == 0xFF && static_cast<uint8_t>(huge[i + 1]) == 0xC0) {
            huge[i + 5] = static_cast<char>(0xEA); // 60000 = 0xEA60
            huge[i + 6] = static_cast<char>(0x60);
            huge[i + 7] = static_cast<char>(0xEA);
            huge[i + 8] = static_cast<char>(0x60);
            break;
        }
    const std::pair<std::string, const char*> cases[] = {
        {jpeg.substr(0, jpeg.size() / 2), "truncated"}, {std::string(3000, 'x'), "garbage"},
        {huge, "60000 x 60000"},                          {"", "empty"},
    };
    for (const auto& [bytes, what] : cases) {
        // Each case gets its own temporary folder, so one damaged file cannot leak into the next
        // case.
        TempFolder temp;
        SeriesFolderWriter(temp.Path() / "Topo", ".jpg").Add(0, 0, bytes);
        auto series = series_test::LoadSeries(temp, series_test::RowWithPath("Topo"), temp.Path().string());
        auto segment = Loaded(*series, 64, 64);
        EXPECT_TRUE(segment->IsMissing()) << what;
        EXPECT_TRUE(segment->IsLoaded()) << what;
        EXPECT_TRUE(segment->GetImage().isNull()) << what;
        // The black canvas shows what Draw touched: the 64-pixel target must turn white, while (5,
        // 5), outside it, stays black.
        QImage canvas(100, 100, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        segment->Draw(painter, QRect(10, 10, 64, 64));
        painter.end();
        EXPECT_EQ(canvas.pixel(40, 40), qRgb(255, 255, 255)) << what;
        EXPECT_EQ(canvas.pixel(5, 5), qRgb(0, 0, 0)) << what;
    }
    // No file at all: missing from the start.
    auto series = Load(series_test::RowWithPath("Nothing"));
    auto absent = Loaded(*series, 64, 64);
    // A series path with no file still gives a segment, and it is missing after loading.
    EXPECT_TRUE(absent->IsMissing());
}

TEST_F(MapSegments, ALoadThatThrowsLeavesTheSegmentMissing)
{
    auto series = RasterSeries(MakeTestPatternJpeg(64, 64));
    // The hook is static, shared by all segments. It is cleared straight after the one load,
    // before any check, so later tests never inherit the throwing hook.
    CMapSegment::SetLoadHook([](const CMapSegment&) { throw std::bad_alloc(); });
    auto segment = Loaded(*series, 64, 64);
    CMapSegment::SetLoadHook({});
    // A load that throws still counts as loaded but missing, with no image. A later draw then
    // takes the white path shown in the test above.
    EXPECT_TRUE(segment->IsMissing());
    EXPECT_TRUE(segment->IsLoaded());
    EXPECT_TRUE(segment->GetImage().isNull());
}

TEST_F(MapSegments, ElevationBlocksOfRasterFiles)
{
    const std::string jpeg = MakeTestPatternJpeg(64, 64);
    struct Case {
        const char* what;
        ElevationGridData grid;
        int columns;
        std::vector<int16_t> heights;
    };
    // The cases show the rules for the trailer. Extra heights are dropped and short lists are
    // padded with zeros. A grid with fewer than two columns, no rows or a negative size is
    // rejected. So is 32767 × 1000, which is 32,767,000 cells, over 16 M.
    const Case cases[] = {
        {"whole", {3, 2, {10, 20, 30, -5, 50, 60}}, 3, {10, 20, 30, -5, 50, 60}},
        {"more heights than cells", {2, 2, {1, 2, 3, 4, 5, 6}}, 2, {1, 2, 3, 4}},
        {"fewer heights than cells", {2, 2, {7, 8}}, 2, {7, 8, 0, 0}},
        {"one column", {1, 5, {1, 2, 3, 4, 5}}, 0, {}},
        {"no rows", {4, 0, {}}, 0, {}},
        {"negative size", {-3, 2, {1, 2}}, 0, {}},
        {"over 16 M cells", {32767, 1000, {1, 2, 3}}, 0, {}},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        SeriesRow row = series_test::RowWithPath("Topo");
        // b3D tells the series that raster files end in an elevation trailer. Without it the
        // trailer is not split off.
        row.b3D = true;
        SeriesFolderWriter(temp.Path() / "Topo", ".jpg").Add(0, 0, RasterSegmentBytes(jpeg, &c.grid));
        auto series = series_test::LoadSeries(temp, row, temp.Path().string());
        auto segment = Loaded(*series, 64, 64);
        ASSERT_FALSE(segment->IsMissing()) << c.what;
        EXPECT_EQ(segment->GetGridColumns(), c.columns) << c.what;
        EXPECT_EQ(segment->GetHeights(), c.heights) << c.what;
        // Each kept height is an int16_t, so the byte size grows by two per height, plus the image
        // storage.
        EXPECT_EQ(segment->GetByteSize(),
                  static_cast<double>(segment->GetImage().sizeInBytes()) + 2.0 * c.heights.size())
            << c.what;
    }
    // Without elevation data in the series the trailer is part of the image, which still decodes.
    ElevationGridData grid{2, 2, {1, 2, 3, 4}};
    // This uses the default row, which has no b3D.
    auto series = RasterSeries(RasterSegmentBytes(jpeg, &grid));
    auto segment = Loaded(*series, 64, 64);
    EXPECT_FALSE(segment->HasGrid());
}

TEST_F(MapSegments, GridStatisticsAndAltitudes)
{
    SeriesRow row = series_test::RowWithPath("Topo");
    row.b3D = true;
    // 3 columns 500 m apart, 2 rows 1000 m apart; row 0 along the southern edge.
    ElevationGridData grid{3, 2, {100, 200, 300, 400, 500, 600}};
    auto series = RasterSeries(RasterSegmentBytes(MakeTestPatternJpeg(64, 64), &grid), row);
    auto segment = Loaded(*series, 64, 64);
    EXPECT_EQ(segment->GetLowestHeight(), 100);
    EXPECT_EQ(segment->GetHighestHeight(), 600);
    // The mean is 2100 / 6 = 350. Spacing is the 1000 m segment width over the gaps between
    // points: 1000 / 2 = 500 across and 1000 / 1 down.
    EXPECT_EQ(segment->GetMeanHeight(), 350);
    EXPECT_EQ(segment->GetColumnSpacing(), 500.0);
    EXPECT_EQ(segment->GetRowSpacing(), 1000.0);
    const int south = kNorth - 1000;
    struct Case {
        int north, east, altitude;
    };
    // Interpolation is bilinear. At 250 m east and 500 m north, column 0.5 gives 150 on row 0 and
    // 450 on row 1, and halfway between is 300. At 750 m east and 250 m north, column 1.5 gives
    // 250 and 550, and a quarter of the way up is 325.
    const Case cases[] = {
        {south, kEast, 100},               // the south-west corner: the first height
        {south, kEast + 1000, 300},        // south-east corner
        {kNorth, kEast, 400},              // north-west corner
        {south + 500, kEast + 250, 300},   // halfway up, between columns 0 and 1
        {south + 250, kEast + 750, 325},
        {south - 5000, kEast - 5000, 100}, // outside: the nearest corner
        {kNorth + 5000, kEast + 5000, 600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segment->GetAltitude({c.north, c.east}), c.altitude) << c.north - south << ", " << c.east - kEast;
    // A default-constructed segment has no grid and answers 0 for any point.
    EXPECT_EQ(CMapSegment().GetAltitude({kNorth, kEast}), 0);
}

TEST(MapSegment, PixelColourAveragesTwoByTwoPixels)
{
    CMapSegment segment;
    // An empty image yields 0.
    EXPECT_EQ(segment.GetPixelColour(0, 2), 0u);
    QImage& image = segment.GetImage();
    image = QImage(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    // Rows 0 and 1 from the top, columns 1 and 2: blue 200, 200, 50, 50.
    image.setPixel(1, 0, qRgb(10, 1, 200));
    image.setPixel(2, 0, qRgb(20, 2, 200));
    image.setPixel(1, 1, qRgb(30, 3, 50));
    image.setPixel(2, 1, qRgb(41, 4, 50));
    // The four channels are summed and integer-divided by four. Blue is 500 / 4 = 125, green 10 /
    // 4 truncates to 2, and red 101 / 4 to 25. The packed value holds blue in bits 16–23 and red
    // in the low byte.
    const uint32_t colour = segment.GetPixelColour(1, 2);
    EXPECT_EQ(colour >> 16 & 0xFF, 125u); // blue
    EXPECT_EQ(colour >> 8 & 0xFF, 2u);    // green: 10 / 4
    EXPECT_EQ(colour & 0xFF, 25u);        // red: 101 / 4
    // The block must lie wholly inside the image.
    for (auto [x, y] : {std::pair{3, 2}, {-1, 2}, {0, 1}, {0, 4}})
        EXPECT_EQ(segment.GetPixelColour(x, y), 0u) << x << ", " << y;
    // With y = 3 the block still takes in non-black pixels such as (2, 1), so the result is
    // non-zero.
    EXPECT_NE(segment.GetPixelColour(2, 3), 0u);
}

TEST_F(MapSegments, GridLinesFollowTheSeriesScale)
{
    struct Case {
        int scale;
        QRgb colour;
        double widthPixels; // metres × 0.4 pixels a metre
    };
    // The two scales differ in colour and width: 4 m at 0.4 px/m is 1.6 pixels, and 9 m is 3.6.
    const Case cases[] = {{25000, qRgb(0x40, 0x40, 0x40), 1.6}, {50000, qRgb(0x80, 0x80, 0x80), 3.6}};
    for (const Case& c : cases) {
        TempFolder temp;
        // Origin half a segment off the kilometre grid: one line each way crosses the middle.
        SeriesRow row = series_test::RowWithPath("Topo");
        row.fScale = c.scale;
        // Moving the origin by 500 m puts segment (0, 0) from kEast + 500 to kEast + 1500 and from
        // kNorth − 500 to kNorth + 500. The kilometre lines kEast + 1000 and kNorth then cross its
        // centre.
        row.fNorthOrigin = kNorth + 500;
        row.fEastOrigin = kEast + 500;
        QImage white(400, 400, QImage::Format_RGB32);
        white.fill(Qt::white);
        SeriesFolderWriter(temp.Path() / "Topo", ".jpg").Add(0, 0, MakeTestPatternJpeg(400, 400));
        auto series = series_test::LoadSeries(temp, row, temp.Path().string());
        // The sixth argument turns grid drawing on, and the point is the segment's centre.
        auto segment = series->CreateSegment(kNorth, kEast + 1000, 400, 400, false, true, false, 2);
        segment->Load();
        const QImage& image = segment->GetImage();
        // The line x = kEast + 1000 is pixel column 200, y = kNorth row 200.
        EXPECT_EQ(image.pixel(200, 50), c.colour) << c.scale;
        EXPECT_EQ(image.pixel(50, 200), c.colour) << c.scale;
        int covered = 0;
        // The count is taken over a 20-pixel window around column 200 on row 50. It must match the
        // fractional width within one pixel to allow for antialiasing or rounding.
        for (int x = 190; x < 210; ++x)
            covered += image.pixel(x, 50) == c.colour;
        EXPECT_NEAR(covered, c.widthPixels, 1.0) << c.scale;
        // Column 100 lies 250 m from the line, so it shows map, not grid.
        EXPECT_NE(image.pixel(100, 50), c.colour);
    }
}

TEST_F(MapSegments, DrawingAtEqualSizeMultiplesAndOtherSizes)
{
    // A non-square 100 × 80 image keeps the x and y mappings apart.
    auto series = RasterSeries(MakeTestPatternJpeg(100, 80));
    auto segment = Loaded(*series, 100, 80);
    const QImage& image = segment->GetImage();
    ASSERT_EQ(image.size(), QSize(100, 80));

    // Equal size, clipped: only the clipped part is drawn.
    QImage canvas(300, 300, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setClipRect(QRect(40, 40, 30, 30));
        segment->Draw(painter, QRect(20, 30, 100, 80));
    }
    // The target starts at (20, 30), so canvas (50, 50) shows image (30, 20). The far clip corner
    // (69, 69) shows image (49, 39).
    EXPECT_EQ(canvas.pixel(50, 50), image.pixel(30, 20));
    EXPECT_EQ(canvas.pixel(69, 69), image.pixel(49, 39));
    EXPECT_EQ(canvas.pixel(30, 50), qRgb(0, 0, 0));

    // A whole multiple: each source pixel becomes k × k pixels, also near the
    // image's far corner, where the margin would reach past it.
    for (QRect clip : {QRect(0, 0, 300, 240), QRect(250, 200, 50, 40), QRect(120, 90, 7, 5)}) {
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        painter.setClipRect(clip);
        segment->Draw(painter, QRect(0, 0, 300, 240));
        painter.end();
        for (int y = clip.top(); y <= clip.bottom(); y += 3)
            for (int x = clip.left(); x <= clip.right(); x += 3)
                ASSERT_EQ(canvas.pixel(x, y), image.pixel(x / 3, y / 3)) << x << ", " << y;
    }

    // Any other size: the whole image stretched smoothly.
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        segment->Draw(painter, QRect(0, 0, 250, 200));
    }
    // Smooth scaling by the image is the reference. The summed channel difference may be up to 12
    // at sampled points, leaving room for filtering that is not bit-identical.
    const QImage reference = image.scaled(250, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 5; y < 195; y += 7)
        for (int x = 5; x < 245; x += 7) {
            const QRgb a = canvas.pixel(x, y), b = reference.pixel(x, y);
            ASSERT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)),
                      12)
                << x << ", " << y;
        }
    // Column 260 lies past the 250-pixel target, so it stays black.
    EXPECT_EQ(canvas.pixel(260, 100), qRgb(0, 0, 0));

    // A whole multiple across but a pixel taller (a printed tile's rounded
    // edges): stretched whole too, down to its last row.
    for (QSize size : {QSize(100, 81), QSize(200, 161)}) {
        canvas.fill(Qt::black);
        {
            QPainter painter(&canvas);
            segment->Draw(painter, QRect(QPoint(0, 0), size));
        }
        for (int x = 0; x < size.width(); x += 9)
            ASSERT_NE(canvas.pixel(x, size.height() - 1), qRgb(0, 0, 0)) << x << " in " << size.height();
        EXPECT_EQ(canvas.pixel(5, size.height()), qRgb(0, 0, 0));
    }
}

TEST_F(MapSegments, VectorSegmentsKeepTheirFeaturesByCodeAndTheirGrid)
{
    // Each feature gets the same short two-point line, so only id and code set them apart.
    auto feature = [](int32_t id, uint16_t code) {
        VectorFeatureSpec spec;
        spec.id = id;
        spec.code = code;
        spec.parts.push_back({{{kEast + 10, kNorth - 10}, {kEast + 20, kNorth - 20}}});
        return spec;
    };
    VectorElevationGrid grid{2, 2, {5, 6, 7, 8}};
    // Codes 10 appear twice, as ids 1 and 3, to test chaining by code. The fourth feature's code
    // 1123 decides the labelled-list check below.
    const std::string body = VectorBodyBytes({feature(1, 10), feature(2, 20), feature(3, 10), feature(4, 1123)}, 1,
                                             &grid);
    // The same body goes through a folder file and through a packed store, so both read paths must
    // give the same segment.
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "folder");
        TempFolder temp;
        auto series = VectorSeries(temp, body, packed);
        auto segment = Loaded(*series, 400, 400);
        ASSERT_FALSE(segment->IsMissing());
        EXPECT_EQ(segment->GetFeatureCount(), 4);
        // The newest of a code first, the older one after it.
        CDigitalMapFeature* first = segment->GetFeaturesOfCode(10);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->m_nId, 3);
        ASSERT_TRUE(first->m_pNextOfCode);
        EXPECT_EQ(first->m_pNextOfCode->m_nId, 1);
        EXPECT_EQ(first->m_pNextOfCode->m_pNextOfCode, nullptr);
        EXPECT_EQ(segment->GetFeaturesOfCode(20)->m_nId, 2);
        EXPECT_EQ(segment->GetFeaturesOfCode(99), nullptr);
        // The expected count depends on whether 1123 is a label code, so the test holds either
        // way.
        EXPECT_EQ(segment->GetLabelledFeatures().size(), CDigitalMapFeature::IsLabelCode(1123) ? 1u : 0u);
        EXPECT_EQ(segment->GetHeights(), (std::vector<int16_t>{5, 6, 7, 8}));
        double features = 0;
        for (uint16_t code : {10, 20, 1123})
            for (CDigitalMapFeature* f = segment->GetFeaturesOfCode(code); f; f = f->m_pNextOfCode)
                features += f->m_dSize;
        // The size is built from each feature's own m_dSize, plus 2 bytes for each of the 4
        // heights, plus the image storage.
        EXPECT_EQ(segment->GetByteSize(), features + 2 * 4 + static_cast<double>(segment->GetImage().sizeInBytes()));
        // A second load keeps the features and the grid.
        segment->Load();
        EXPECT_EQ(segment->GetFeatureCount(), 4);
        EXPECT_TRUE(segment->HasGrid());
    }
}

// Squares of ground inside segment (0, 0), which spans 1 km east and south of the origin.
VectorFeatureSpec SquareFeature(uint16_t code, int32_t west, int32_t south, int32_t size)
{
    VectorFeatureSpec spec;
    spec.code = code;
    spec.parts.push_back({{{kEast + west, kNorth - 1000 + south},
                           {kEast + west + size, kNorth - 1000 + south},
                           {kEast + west + size, kNorth - 1000 + south + size},
                           {kEast + west, kNorth - 1000 + south + size}}});
    return spec;
}

TEST_F(MapSegments, VectorSegmentsAreDrawnInTheirSeriesOrder)
{
    // Code 3007 (a lake) is drawn by the folder order, 4024 by the packed one;
    // both fill #6464FF. The image is 400 px for 1 km: 0.4 px a metre.
    const std::string body = VectorBodyBytes({SquareFeature(3007, 100, 100, 300), SquareFeature(4024, 600, 100, 300)}, 1);
    const QRgb lake = qRgb(0x64, 0x64, 0xFF);
    const QRgb ground = qRgb(224, 240, 248);
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "folder");
        TempFolder temp;
        auto series = VectorSeries(temp, body, packed);
        auto segment = Loaded(*series, 400, 400);
        ASSERT_FALSE(segment->IsMissing());
        const QImage& image = segment->GetImage();
        ASSERT_EQ(image.size(), QSize(400, 400));
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        // Ground (250, 250) from the south-west corner is pixel (100, 300).
        EXPECT_EQ(image.pixel(100, 300), packed ? ground : lake);
        EXPECT_EQ(image.pixel(300, 300), packed ? lake : ground);
        // Pixel (200, 100) is 500 m east and 750 m north, outside both squares, so only the ground
        // colour shows there.
        EXPECT_EQ(image.pixel(200, 100), ground);
        // A second load draws the image again from the features it kept.
        segment->Load();
        // The redrawn image must match the first exactly, with the same two features.
        EXPECT_EQ(segment->GetImage(), image);
        EXPECT_EQ(segment->GetFeatureCount(), 2);
    }
}

TEST_F(MapSegments, VectorSegmentsDrawTheirSeriesGridInTheOrder)
{
    // One square covers the whole segment, so any pixel not on a grid line is lake.
    const std::string body = VectorBodyBytes({SquareFeature(3007, 0, 0, 1000)}, 1);
    for (bool hasGrid : {false, true}) {
        TempFolder temp;
        SeriesRow row;
        row.bSeriesHasGrid = hasGrid;
        // 250 m at 0.4 px/m puts grid lines every 100 pixels, so column 100 is on a line and
        // column 150 midway between two.
        row.iGridSpacing = 250;
        auto series = VectorSeries(temp, body, false, row);
        auto segment = Loaded(*series, 400, 400);
        // A grey line of 9 m every 250 m, drawn after the lake.
        EXPECT_EQ(segment->GetImage().pixel(100, 50), hasGrid ? qRgb(0x80, 0x80, 0x80) : qRgb(0x64, 0x64, 0xFF));
        EXPECT_EQ(segment->GetImage().pixel(150, 50), qRgb(0x64, 0x64, 0xFF));
    }
}

TEST_F(MapSegments, PrintedCadastralSegmentsAreRecordedAsPictures)
{
    const std::string body = VectorBodyBytes({SquareFeature(3007, 100, 100, 300)}, 1);
    for (bool printMode : {false, true}) {
        TempFolder temp;
        SeriesRow row;
        // This series ID marks a cadastral series. Only in print mode does such a segment record a
        // picture in place of an image.
        row.sSeriesID = "NZCadastral";
        auto series = VectorSeries(temp, body, false, row);
        auto segment = Loaded(*series, 400, 400, printMode);
        EXPECT_EQ(segment->GetPicture() != nullptr, printMode);
        EXPECT_EQ(segment->GetImage().isNull(), printMode);
        // Either way the segment draws its lake, with no background under a picture.
        QImage canvas(400, 400, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        {
            QPainter painter(&canvas);
            segment->Draw(painter, QRect(0, 0, 400, 400));
        }
        EXPECT_EQ(canvas.pixel(100, 300), qRgb(0x64, 0x64, 0xFF));
        // Screen mode paints the ground colour over the whole image. The recorded picture paints
        // only features, so the black canvas shows through.
        EXPECT_EQ(canvas.pixel(200, 100), printMode ? qRgb(0, 0, 0) : qRgb(224, 240, 248));
    }
}

TEST_F(MapSegments, RasterSegmentsDrawTheirDetailOverlay)
{
    // Code 2160 of the overlay order: a #C8FFC8 line 5 m wide, here along the
    // middle of the segment from west to east.
    VectorFeatureSpec line;
    line.code = 2160;
    // The line starts 100 m west of the segment and ends 100 m east of it, so it crosses the full
    // width. kNorth − 500 is the middle row, pixel 200.
    line.parts.push_back({{{kEast - 100, kNorth - 500}, {kEast + 1100, kNorth - 500}}});
    SeriesRow row = series_test::RowWithPath("Topo");
    row.sOverlayPath = "Overlay";
    SeriesFolderWriter(primary / "Overlay", ".dig").Add(0, 0, VectorSegmentFileBytes(VectorBodyBytes({line}, 1)));
    auto series = RasterSeries(MakeTestPatternJpeg(400, 400), row);
    for (bool drawOverlay : {false, true}) {
        // The third flag asks for the overlay. The series is built once and only the flag differs
        // between passes.
        auto segment = series->CreateSegment(kNorth - 500, kEast + 500, 400, 400, false, false, drawOverlay, 2);
        segment->Load();
        ASSERT_FALSE(segment->IsMissing());
        // 5 m at 0.4 px/m is 2 pixels, so rows 199 and 200 take the colour and row 190, 4 m away,
        // does not.
        EXPECT_EQ(segment->GetImage().pixel(150, 199) == qRgb(0xC8, 0xFF, 0xC8), drawOverlay);
        EXPECT_EQ(segment->GetImage().pixel(150, 200) == qRgb(0xC8, 0xFF, 0xC8), drawOverlay);
        EXPECT_NE(segment->GetImage().pixel(150, 190), qRgb(0xC8, 0xFF, 0xC8));
    }
}

TEST_F(MapSegments, DamagedVectorSegmentsAreMissing)
{
    const std::string body = VectorBodyBytes({VectorFeatureSpec{}}, 1);
    // Dropping three bytes cuts the last record. The garbled file keeps its first 6 bytes and XORs
    // every byte after them, so the body no longer parses.
    std::string cut = body.substr(0, body.size() - 3);
    std::string garbled = VectorSegmentFileBytes(body);
    for (size_t i = 6; i < garbled.size(); ++i)
        garbled[i] = static_cast<char>(garbled[i] ^ 0x33);
    const std::pair<std::string, const char*> cases[] = {
        {VectorSegmentFileBytes(cut), "record cut short"},
        {garbled, "block garbled"},
        {VectorSegmentFileBytes(""), "empty body"},
        {VectorSegmentFileBytes(VectorBodyBytes(-1, "")), "negative count"},
    };
    for (const auto& [file, what] : cases) {
        TempFolder temp;
        SeriesRow row = series_test::RowWithPath("V");
        row.bDigital = true;
        SeriesFolderWriter(temp.Path() / "V", ".dig").Add(0, 0, file);
        auto series = series_test::LoadSeries(temp, row, temp.Path().string());
        auto segment = Loaded(*series, 400, 400);
        // Every damaged case leaves no partial features and no grid behind.
        EXPECT_TRUE(segment->IsMissing()) << what;
        EXPECT_EQ(segment->GetFeatureCount(), 0) << what;
        EXPECT_FALSE(segment->HasGrid()) << what;
    }
}

TEST_F(MapSegments, PackedDataReadAheadIsUsedOnce)
{
    SeriesRow row = series_test::RowWithPath("Topo.sqlite");
    PackedSeriesWriter((primary / "Topo.sqlite").string()).Add(0, 0, MakeTestPatternJpeg(64, 64));
    auto series = Load(row);
    // The segment is made from a key string, not from coordinates. Prefetch fills its packed data
    // before Load.
    auto segment = series->CreateSegmentFromKey("000000 000000", 64, 64, false, false, false, 2);
    series->PrefetchPackedSegments({segment.get()});
    ASSERT_TRUE(segment->GetPackedData());
    // Load uses the prefetched bytes and then clears them, so a second load cannot reuse stale
    // data.
    segment->Load();
    EXPECT_FALSE(segment->IsMissing());
    EXPECT_FALSE(segment->GetPackedData());
    EXPECT_EQ(segment->GetImage().size(), QSize(64, 64));
    // Without a row: missing.
    auto absent = series->CreateSegmentFromKey("000400 000000", 64, 64, false, false, false, 2);
    absent->Load();
    EXPECT_TRUE(absent->IsMissing());
}

TEST(MapSegment, UseCountsNeverDelete)
{
    CMapSegment segment;
    // The counts go up and down by one and return the new count. Reaching 0 must not delete the
    // object, since this one lives on the stack.
    EXPECT_EQ(segment.AddRef(), 1);
    EXPECT_EQ(segment.AddRef(), 2);
    EXPECT_EQ(segment.Release(), 1);
    EXPECT_EQ(segment.Release(), 0);
    // A default segment has a mesh step of 2.
    EXPECT_EQ(segment.GetMeshStep(), 2);
}

} // namespace map_segment_test
