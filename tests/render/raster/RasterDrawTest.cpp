// Drawing a folder series into the back buffer: tile pixels at 100 % equal
// the segment decoded by TurboJPEG, every screen line at every zoom step shows
// the segment the tile formula puts there with no seam, and user features,
// scrolling, colours and altitudes through the raster viewport.
#include "../RenderTestSupport.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/series/MapSegment.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "support/RasterSegmentWriter.h"
#include "support/TestPatternJpeg.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <cmath>

namespace raster_draw_test {

using namespace render_test;

namespace {

QImage DecodeWithTurboJpeg(const std::string& jpeg)
{
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
    tjDecompressHeader3(handle, data, jpeg.size(), &width, &height, &subsampling, &colourspace);
    QImage image(width, height, QImage::Format_RGB32);
    tjDecompress2(handle, data, jpeg.size(), image.bits(), width, static_cast<int>(image.bytesPerLine()), height,
                  TJPF_BGRX, 0);
    tjDestroy(handle);
    return image;
}

// The tile grid as the raster viewport lays it out: the segment holding the
// view's top-left ground point, and how far into it the view starts.
struct Grid {
    Grid(const CQuillonViewPort& viewport)
    {
        tileWidth = static_cast<int>(kSegmentMetres * viewport.GetXScale() + 0.5);
        tileHeight = static_cast<int>(kSegmentMetres * viewport.GetYScale() + 0.5);
        const int east = static_cast<int>(viewport.GetLeftEasting() + 0.5);
        const int north = static_cast<int>(viewport.GetTopNorthing() + 0.5);
        column0 = (east - kEast) / kSegmentMetres;
        row0 = (kNorth - north) / kSegmentMetres;
        const double segmentLeft = kEast + column0 * kSegmentMetres;
        const double segmentTop = kNorth - row0 * kSegmentMetres;
        xOffset = static_cast<int>((viewport.GetLeftEasting() - segmentLeft) * viewport.GetXScale() + 0.5);
        yOffset = static_cast<int>((segmentTop - viewport.GetTopNorthing()) * viewport.GetYScale() + 0.5);
    }
    int ColumnAt(int x) const { return column0 + (x + xOffset) / tileWidth; }
    int RowAt(int y) const { return row0 + (y + yOffset) / tileHeight; }

    int tileWidth, tileHeight, column0, row0, xOffset, yOffset;
};

} // namespace

class RasterDraw : public FlatSeries {};

TEST_F(RasterDraw, AtFullSizeTilePixelsAreTheDecodedSegment)
{
    BuildGammaTables(0);
    const SeriesFolderWriter writer(temp.Path() / "maps" / "Topo", ".jpg");
    std::vector<std::string> files;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            files.push_back(MakeTestPatternJpeg(400, 400, 90, row == column ? 0 : 2));
            writer.Add(row * kSegmentPixels, column * kSegmentPixels, files.back());
        }
    series = series_test::LoadSeries(temp, Row(), (temp.Path() / "maps").string());
    ScreenView view(series.get(), QSize(300, 200));
    // The view straddles the corner of the four segments, off the pixel grid of neither.
    view.Show(3, {kNorth - 1000 + 37, kEast + 1000 - 61});
    view.Redraw();

    const Grid grid(view.viewport);
    ASSERT_EQ(grid.tileWidth, 400);
    std::vector<QImage> decoded;
    for (const std::string& file : files)
        decoded.push_back(DecodeWithTurboJpeg(file));
    const QImage& shown = view.window.GetImage();
    int mismatches = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const int row = grid.RowAt(y);
            const int column = grid.ColumnAt(x);
            const int sx = (x + grid.xOffset) % 400;
            const int sy = (y + grid.yOffset) % 400;
            if (shown.pixel(x, y) != decoded[row * 2 + column].pixel(sx, sy))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(RasterDraw, EveryZoomStepShowsEachLineTheSegmentOfTheTileFormulaWithoutSeams)
{
    MakeSeries(28, 28);
    const QSize size(160, 120);
    for (int level = CBaseQuillonViewPort::kMinZoomLevel; level <= CBaseQuillonViewPort::kMaxZoomLevel; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ScreenView view(series.get(), size);
        // Off every segment edge and pixel boundary, so tiles start part-way in.
        const CGroundPoint centre = SegmentCentre(14, 14);
        view.Show(level, {centre.north + 123, centre.east - 77});
        view.Redraw();
        view.viewport.WaitForPrefetch();
        const Grid grid(view.viewport);
        const QImage& shown = view.window.GetImage();
        int wrong = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (ChannelDistance(shown.pixel(x, y), SegmentColour(grid.RowAt(y), grid.ColumnAt(x))) > 3)
                    ++wrong;
        EXPECT_EQ(wrong, 0);
        // Either side of every tile edge: the neighbouring segments, no white,
        // none repeated or skipped.
        for (int j = 1; j * grid.tileWidth - grid.xOffset < size.width(); ++j) {
            const int edge = j * grid.tileWidth - grid.xOffset;
            if (edge <= 0)
                continue;
            for (int y : {0, size.height() / 2, size.height() - 1}) {
                const int row = grid.RowAt(y);
                EXPECT_LE(ChannelDistance(shown.pixel(edge - 1, y), SegmentColour(row, grid.column0 + j - 1)), 3)
                    << "left of x " << edge;
                EXPECT_LE(ChannelDistance(shown.pixel(edge, y), SegmentColour(row, grid.column0 + j)), 3)
                    << "right of x " << edge;
            }
        }
        for (int i = 1; i * grid.tileHeight - grid.yOffset < size.height(); ++i) {
            const int edge = i * grid.tileHeight - grid.yOffset;
            if (edge <= 0)
                continue;
            for (int x : {0, size.width() / 2, size.width() - 1}) {
                const int column = grid.ColumnAt(x);
                EXPECT_LE(ChannelDistance(shown.pixel(x, edge - 1), SegmentColour(grid.row0 + i - 1, column)), 3)
                    << "above y " << edge;
                EXPECT_LE(ChannelDistance(shown.pixel(x, edge), SegmentColour(grid.row0 + i, column)), 3)
                    << "below y " << edge;
            }
        }
    }
}

TEST_F(RasterDraw, ADrawBeforeTheFirstCentrePaintsNothing)
{
    MakeSeries(2, 2);
    ScreenView view(series.get(), QSize(50, 40));
    view.viewport.SetZoom(3, true); // no SetCenter: the left easting is still 0
    view.window.PutPixels(QImage(50, 40, QImage::Format_RGB32), QPoint(0, 0), QRect(0, 0, 50, 40), false);
    const QImage before = view.window.GetImage();
    view.Redraw();
    EXPECT_EQ(view.window.GetImage(), before);
    EXPECT_EQ(view.viewport.GetCachedCount(), 0);
}

TEST_F(RasterDraw, ScrollingMovesTheShownMapAndTheRedrawMatchesAFreshDraw)
{
    MakeSeries(6, 6);
    ScreenView view(series.get(), QSize(200, 150));
    view.Show(4, SegmentCentre(3, 3));
    view.Redraw();
    const QImage before = view.window.GetImage();
    const double left = view.viewport.GetLeftEasting();
    const double top = view.viewport.GetTopNorthing();
    view.viewport.Scroll(30, -20);
    EXPECT_DOUBLE_EQ(view.viewport.GetLeftEasting(), left - 30 / view.viewport.GetXScale());
    EXPECT_DOUBLE_EQ(view.viewport.GetTopNorthing(), top - 20 / view.viewport.GetYScale());
    const QImage& scrolled = view.window.GetImage();
    EXPECT_EQ(scrolled.pixel(30 + 10, 5), before.pixel(10, 25));
    EXPECT_EQ(scrolled.pixel(5, 5), qRgb(255, 255, 255)); // uncovered on the left
    EXPECT_EQ(scrolled.pixel(100, 140), qRgb(255, 255, 255)); // uncovered at the bottom
    const QRegion waiting = view.window.GetInvalidRegion();
    EXPECT_EQ(waiting, QRegion(0, 0, 200, 150) - QRegion(30, 0, 170, 130));

    view.Redraw();
    ScreenView fresh(series.get(), QSize(200, 150));
    fresh.viewport.SetZoom(4, true);
    fresh.viewport.SetTopLeft(view.viewport.GetTopNorthing(), view.viewport.GetLeftEasting());
    fresh.Redraw();
    EXPECT_EQ(view.window.GetImage(), fresh.window.GetImage());
}

// The part of the picture a scroll moved keeps its features as they were
// drawn; they are drawn again only where the scroll uncovered the map, so
// the redraw is a fresh draw of the place. Drawn once more over the moved
// picture, as when the update rectangle of the uncovered L widened the
// clip to the whole view, the hut's edges and its name thickened.
TEST_F(RasterDraw, AScrollDrawsFeaturesOnlyWhereItUncoveredTheMap)
{
    MakeSeries(6, 6);
    CQuillonOptions options;
    tarnwick::test::CacheOnlyManager document;
    const CGroundPoint centre = SegmentCentre(3, 3);
    auto* hut = new CUserFeature();
    hut->SetId(1);
    hut->SetType(uftHut);
    hut->SetName("Scroll hut");
    CGeoPoint root;
    // 0.6 pixels a metre at 150 %: the hut lies 105.4 pixels from the left
    // edge and 77.4 from the top, and 30 right and 20 up after the scroll,
    // far from a pixel's edge either way.
    ASSERT_TRUE(root.SetFromGrid(centre.east + 9, centre.north - 4, 0, 0, csNZTM));
    hut->SetRoot(root);
    document.AddToCache(hut);
    const auto showHut = [&](ScreenView& view) {
        view.viewport.SetOptions(&options);
        view.viewport.SetDocument(&document);
        view.viewport.LoadVisibleFeatures(); // the (empty) collection: no table
        view.viewport.GetVisibleFeatures()->AddId(1);
        view.viewport.ProjectFeatures(view.viewport.GetVisibleFeatures());
    };

    ScreenView view(series.get(), QSize(200, 150));
    view.Show(4, centre);
    showHut(view);
    view.Redraw();
    view.viewport.Scroll(30, -20);
    view.Redraw();

    ScreenView fresh(series.get(), QSize(200, 150));
    fresh.viewport.SetZoom(4, true);
    fresh.viewport.SetTopLeft(view.viewport.GetTopNorthing(), view.viewport.GetLeftEasting());
    showHut(fresh);
    fresh.Redraw();
    const QImage& shown = view.window.GetImage();
    const QImage& drawn = fresh.window.GetImage();
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += shown.pixel(x, y) != drawn.pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels differ from a fresh draw";
    const QPoint at = fresh.viewport.GroundToScreen(root.north, root.east);
    EXPECT_GT(ChannelDistance(fresh.window.GetImage().pixel(at), SegmentColour(3, 3)), 30) << "the hut is drawn";
}

TEST_F(RasterDraw, UserFeaturesAreDrawnOverTheMapWhereTheyLie)
{
    MakeSeries(4, 4);
    CQuillonOptions options;
    tarnwick::test::CacheOnlyManager document;
    ScreenView view(series.get(), QSize(300, 200));
    view.viewport.SetOptions(&options);
    view.viewport.SetDocument(&document);
    const CGroundPoint at = SegmentCentre(1, 1);
    view.Show(3, at);
    CDatabaseObjectCollection* visible = nullptr;
    auto* hut = new CUserFeature();
    hut->SetId(1);
    hut->SetType(uftHut);
    hut->SetName("Hut");
    CGeoPoint root;
    ASSERT_TRUE(root.SetFromGrid(at.east, at.north, 0, 0, csNZTM));
    hut->SetRoot(root);
    document.AddToCache(hut);
    view.viewport.LoadVisibleFeatures(); // creates the (empty) collection: no table
    visible = view.viewport.GetVisibleFeatures();
    ASSERT_NE(visible, nullptr);
    visible->AddId(1);
    view.viewport.ProjectFeatures(visible);

    const QPoint pixel = view.viewport.GroundToScreen(at.north, at.east);
    const QColor map = SegmentColour(1, 1);
    view.Redraw();
    EXPECT_GT(ChannelDistance(view.window.GetImage().pixel(pixel), map), 30);

    // Not shown on screen: the map alone.
    options.ShowUserFeaturesOnScreen = false;
    view.window.Invalidate(view.window.GetClientRect());
    view.Redraw();
    EXPECT_LE(ChannelDistance(view.window.GetImage().pixel(pixel), map), 3);
    options.ShowUserFeaturesOnScreen = true;
    hut->SetHideOnScreen(true);
    view.window.Invalidate(view.window.GetClientRect());
    view.Redraw();
    EXPECT_LE(ChannelDistance(view.window.GetImage().pixel(pixel), map), 3);
}

TEST_F(RasterDraw, PixelColoursComeFromDecodedSegmentsOnly)
{
    MakeSeries(3, 3);
    ScreenView view(series.get(), QSize(200, 150));
    view.Show(3, SegmentCentre(1, 1));
    const CGroundPoint at = SegmentCentre(1, 1);
    // Nothing decoded yet: 0, and nothing is loaded for the look-up.
    EXPECT_EQ(view.viewport.GetPixelColour(0, at.north, at.east), 0u);
    view.Redraw();
    view.viewport.WaitForPrefetch();
    const uint32_t colour = view.viewport.GetPixelColour(0, at.north, at.east);
    const QColor expected = SegmentColour(1, 1);
    EXPECT_LE(std::abs(static_cast<int>(colour & 0xFF) - expected.red()), 2);
    EXPECT_LE(std::abs(static_cast<int>(colour >> 8 & 0xFF) - expected.green()), 2);
    EXPECT_LE(std::abs(static_cast<int>(colour >> 16 & 0xFF) - expected.blue()), 2);
    EXPECT_EQ(view.viewport.GetSegmentsInUse(), 0);

    // A page viewport makes the segment for the look-up and deletes it again.
    CQuillonViewPort page(series.get(), nullptr);
    page.SetCaching(false);
    page.SetViewRect(QRect(0, 0, 200, 150));
    page.SetZoom(3, false);
    page.SetCenter(at.north, at.east);
    EXPECT_EQ(page.GetPixelColour(0, at.north, at.east), 0u);
    EXPECT_EQ(page.GetUncachedCount(), 0);
}

TEST_F(RasterDraw, AltitudesComeFromElevationGridsOfThreeDimensionalSeries)
{
    BuildGammaTables(0);
    ElevationGridData grid;
    grid.columns = 2;
    grid.rows = 2;
    grid.heights = {100, 300, 100, 300}; // rising to the east
    SeriesRow row = Row();
    row.b3D = true;
    SeriesFolderWriter(temp.Path() / "maps" / "Topo", ".jpg")
        .Add(0, 0, RasterSegmentBytes(MakeFlatJpeg(64, 64, Qt::gray), &grid));
    series = series_test::LoadSeries(temp, row, (temp.Path() / "maps").string());
    ScreenView view(series.get(), QSize(100, 100));
    const CGroundPoint at = SegmentCentre(0, 0);
    view.Show(3, at);
    view.Redraw();
    EXPECT_EQ(view.viewport.GetAltitude(at.north, at.east), 200);

    // A page viewport makes the segment for the look-up and deletes it again;
    // nothing is loaded for it, so there is no grid to read.
    CQuillonViewPort page(series.get(), nullptr);
    page.SetCaching(false);
    page.SetViewRect(QRect(0, 0, 100, 100));
    page.SetZoom(3, false);
    page.SetCenter(at.north, at.east);
    EXPECT_EQ(page.GetAltitude(at.north, at.east), 0);
    EXPECT_EQ(page.GetUncachedCount(), 0);

    series->b3D = false;
    const int cached = view.viewport.GetCachedCount();
    EXPECT_EQ(view.viewport.GetAltitude(at.north - 5000, at.east), 0);
    EXPECT_EQ(view.viewport.GetCachedCount(), cached); // no segment made for it
}

TEST_F(RasterDraw, TheSegmentFileUnderAPoint)
{
    MakeSeries(1, 2);
    CQuillonViewPort viewport(series.get(), nullptr);
    const CGroundPoint inside = SegmentCentre(0, 1);
    const CSegmentFile file = viewport.GetSegmentFile(inside.north, inside.east);
    EXPECT_EQ(file.GetName(), "000000 000400");
    EXPECT_EQ(file.GetPath(), (temp.Path() / "maps" / "Topo" / "000000" / "000400.jpg").string());
    const CGroundPoint missing = SegmentCentre(1, 1);
    EXPECT_TRUE(viewport.GetSegmentFile(missing.north, missing.east).GetPath().empty());
    EXPECT_EQ(viewport.FindFeatureAt(inside.north, inside.east), nullptr); // a raster series has no features
}

} // namespace raster_draw_test
