// The vector viewport: its picture against a control image and checks that
// anti-aliasing cannot change, the layers and their dirty rules, scrolling,
// tile enumeration, features' screen rectangles, hits on labels, and the PNG
// copies of printed views.
#include "render/vector/VectorViewTestSupport.h"

#include "foundation/Printer.h"
#include "platform/UserFolders.h"
#include "render/InkMeasures.h"
#include "render/ProjectedPath.h"
#include "support/ControlImage.h"
#include "support/PdfPages.h"

#include <QPainter>

#include <filesystem>
#include <functional>
#include <set>

namespace vector_viewport_test {

using namespace vector_view;

namespace {

bool IsRedInk(QRgb pixel)
{
    return qRed(pixel) > 160 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

const CMapLabel* FindLabel(const CProjectedPath& labels, const std::string& text)
{
    for (const auto& entry : labels.GetLabelMap())
        for (const auto& label : entry.second->GetLabels())
            if (label->GetText() == text)
                return label.get();
    return nullptr;
}

// The label's box on the layer, grown by the margin in pixels.
QPolygonF LayerBox(const CVectorMapViewPort& viewport, const CMapLabel& label, double margin)
{
    // The margin arrives in pixels and is divided by the X scale to become ground metres, because
    // the rotated rectangle is held in ground units; a 2-pixel margin at a scale of 0.4 grows the
    // box by 5 m.
    CRotatedRect grown = label.GetRect();
    grown.Inflate(margin / viewport.GetXScale());
    // Each corner maps as x = (easting - left) × X scale and y = (top - northing) × Y scale.
    // Northing falls as y grows, and no view-rectangle offset is added, so the polygon is in layer
    // pixels.
    QPolygonF polygon;
    for (int i = 0; i < 4; ++i)
        polygon << QPointF((grown.GetX(i) - viewport.GetLeftEasting()) * viewport.GetXScale(),
                           (viewport.GetTopNorthing() - grown.GetY(i)) * viewport.GetYScale());
    return polygon;
}

bool IsZero(const QImage& layer, int x, int y)
{
    // Masking with 0xFFFFFF drops the alpha byte, so a pixel counts as zero when its red, green
    // and blue are all zero, whatever its alpha.
    return (layer.pixel(x, y) & 0xFFFFFF) == 0;
}

// The longest run of pixels still in the layer's zeroed start colour along
// any row or column. A tile left undrawn shows as a run of its whole side;
// black map symbols are far shorter.
int LongestUndrawnRun(const QImage& layer)
{
    // Rows and then columns are scanned separately. Each run restarts at zero at the start of its
    // row or column and drops back to zero at the first non-zero pixel. For example, a row of 400
    // pixels with 15 zero pixels together in the middle gives 15.
    int longest = 0;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0, run = 0; x < layer.width(); ++x)
            longest = std::max(longest, run = IsZero(layer, x, y) ? run + 1 : 0);
    for (int x = 0; x < layer.width(); ++x)
        for (int y = 0, run = 0; y < layer.height(); ++y)
            longest = std::max(longest, run = IsZero(layer, x, y) ? run + 1 : 0);
    return longest;
}

// A 1400 x 1000 pixel part of an A4 page at 600 dpi and 1:50,000 (2964 x
// 2117 m over twelve segments), printed as the view prints it to a PDF with
// the user features over the map; the area as pdftoppm renders it in colour.
// The page viewport is set up by the caller's step before it draws.
QImage PrintedArea(const TempFolder& temp, CVectorMapViewPort& page, const std::function<void()>& setUp = {})
{
    // Returns a null image if the printer cannot be opened or the document cannot be started, so
    // callers check the result's size or nullness before comparing pixels.
    CPrinter printer;
    printer.SetOutputFile(temp.File("area.pdf"));
    printer.SetFaceName("DejaVu Sans");
    const PrinterDriverSettings a4 = A4AtSixHundred();
    printer.SetDevMode(&a4);
    printer.Open();
    if (!printer.IsOpen())
        return {};
    // Caching is turned off and printing on before the printer is attached and the view rectangle
    // is set, in the same order as APageIsPrintedThroughThePrinter.
    page.SetCaching(false);
    page.SetPrinting(true);
    page.SetPrinter(&printer);
    const QRect margins = printer.GetMarginRect();
    // The printed area sits 100 printer pixels inside the printable margins.
    const QRect area(margins.left() + 100, margins.top() + 100, 1400, 1000);
    page.SetViewRect(area);
    // The scale comes from the opened printer's horizontal resolution, which is why Open must run
    // first. It is given to both axes so that pixels stay square.
    const double scale = 1 / (50000 / 10000.0 / printer.GetHorizontalResolution());
    page.SetScales(scale, scale);
    page.SetZoomPercent(100);
    page.SetDetailLevel(2);
    // The centre is set after the view rectangle and the scales, because centring turns the view's
    // pixel size into metres through the scales to place the top-left corner.
    page.SetCenter(kNorth - 1500, kEast + 2000);
    page.LoadVisibleFeatures();
    // The caller's step runs after the page is fully set up but before any drawing starts, so it
    // can inspect the page in that state.
    if (setUp)
        setUp();
    if (!printer.StartDocument("Map"))
        return {};
    // Draw receives the area's own width and height with a zero origin, so the page draws in area
    // coordinates.
    page.Draw(&printer, 0, 0, 0, area.width(), area.height());
    printer.EndDocument();
    // The printer's offsets move the area from printable coordinates to sheet coordinates, so the
    // 600 dpi render crops exactly the printed region.
    const QPoint offset(printer.GetHorizontalOffset(), printer.GetVerticalOffset());
    return RenderPageRegion(temp, temp.File("area.pdf"), 600, area.translated(offset), true)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(VectorViewTest, ThePictureMatchesItsControlImage)
{
    AddPoint(1, "Field Hut", kNorth - 2000, kEast + 1650);
    AddTrack(2, "Ridge Track", {{kNorth - 2150, kEast + 1550}, {kNorth - 2050, kEast + 2000}, {kNorth - 2250, kEast + 2450}});
    BuildTable();
    auto viewport = Show();
    window.Redraw(*viewport);
    // An empty waiting region shows that the redraw painted every pixel that was waiting.
    EXPECT_TRUE(window.GetInvalidRegion().isEmpty());
    // The final argument, 32, is the comparison tolerance; the printed comparison later uses 0.
    const std::string problem = CompareWithControlImage(window.GetImage(), "tests/render/data", "vector_view", 32);
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST_F(VectorViewTest, EveryPixelOfTheBackgroundIsRendered)
{
    BuildTable();
    struct Case {
        int level;
        CGroundPoint centre;
    };
    // At level 3 a segment is 400 pixels wide, so 3 m at 0.4 pixels a metre is 1.2 pixels. At
    // level 0 the factor is one third, so a segment covers 400 / 3 = 133.33 pixels.
    const Case cases[] = {
        {3, {kCentreNorth, kCentreEast}},
        // The view's left edge 3 m (1.2 pixels) into its segment: the tiles
        // start one pixel left of the view and the last pixel column needs
        // the next column of segments.
        {3, {kCentreNorth, kEast + 1000 + 3 + 500}},
        {4, {kCentreNorth, kCentreEast + 111}},
        {1, {kCentreNorth + 10, kCentreEast - 7}},
        {0, {kNorth - 1500, kEast + 2000}}, // tiles of 133.33 pixels
        {2, {kNorth - 1401, kEast + 1999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        auto viewport = Show(c.level, c.centre);
        window.Redraw(*viewport);
        // An undrawn tile would leave a zero run as long as the tile's side, and the smallest tile
        // here is 133 pixels, so a run under 16 pixels means every tile was drawn.
        EXPECT_LT(LongestUndrawnRun(viewport->GetBackgroundLayer()), 16);
    }
}

TEST_F(VectorViewTest, UserFeaturesAreDrawnAtTheirScreenPositionAndLabelInkStaysInItsBox)
{
    CUserFeature* hut = AddPoint(1, "Field Hut", kNorth - 2000, kEast + 1650);
    BuildTable();
    auto viewport = Show();
    window.Redraw(*viewport);
    const QImage& display = viewport->GetDisplayLayer();
    const QImage& background = viewport->GetBackgroundLayer();
    const QPoint at = viewport->GroundToScreen(hut->RootRef().north, hut->RootRef().east);
    // This screen position is also what the label hit test and the feature-rectangle test later in
    // this file rely on.
    EXPECT_EQ(at, QPoint(60, 190));
    EXPECT_NE(display.pixel(at), background.pixel(at)) << "the symbol covers its root";
    EXPECT_EQ(window.GetImage().pixel(at), display.pixel(at));

    // The red vector label's ink lies inside its box grown by its halo and 2 pixels.
    const CMapLabel* red = FindLabel(*viewport->GetProjectedPath(), "Red Hut");
    ASSERT_TRUE(red);
    // The halo is multiplied by the X scale to give pixels, because LayerBox takes its margin in
    // pixels and converts it back to metres.
    const QPolygonF box = LayerBox(*viewport, *red, red->GetHalo() * viewport->GetXScale() + 2);
    int inside = 0;
    int outside = 0;
    // A pixel counts only if it is red ink on the display layer and not on the background, so red
    // that is already in the map is left out. Each pixel is tested at its centre, (x + 0.5, y +
    // 0.5).
    for (int y = 0; y < display.height(); ++y)
        for (int x = 0; x < display.width(); ++x)
            if (IsRedInk(display.pixel(x, y)) && !IsRedInk(background.pixel(x, y)))
                (box.containsPoint(QPointF(x + 0.5, y + 0.5), Qt::OddEvenFill) ? inside : outside) += 1;
    // Requiring more than 50 inside pixels makes sure the label was actually drawn, so an empty
    // result cannot pass by having zero pixels outside.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(VectorViewTest, LabelsOfTheSegmentsDrawnAreKeptPerTile)
{
    BuildTable();
    auto viewport = Show();
    window.Redraw(*viewport);
    const CProjectedPath& labels = *viewport->GetProjectedPath();
    std::set<std::string> tilesOfTararua;
    for (const auto& entry : labels.GetLabelMap())
        for (const auto& label : entry.second->GetLabels())
            if (label->GetText() == "Tararua")
                tilesOfTararua.insert(entry.first);
    // Its own segment's tile and the one it reaches into.
    EXPECT_EQ(tilesOfTararua, (std::set<std::string>{"000400 000400", "000400 000800"}));
    const CMapLabelList* own = labels.FindList("000400 000400");
    ASSERT_TRUE(own);
    // The own count is checked separately from the total, because the list also holds labels that
    // belong to other segments but reach into this tile.
    EXPECT_EQ(own->GetOwnCount(), 2);
    const CMapLabel* grey = FindLabel(labels, "Waiohine");
    ASSERT_TRUE(grey);
    // This label is expected to be drawn with an alpha of 155 out of 255 rather than fully opaque.
    EXPECT_EQ(grey->GetAlpha(), 155);
}

TEST_F(VectorViewTest, ScrollingRendersOnlyTheStripsFromTwentyPercentAndEverythingBelow)
{
    BuildTable();
    struct Case {
        int level;
        int dx;
        int dy;
        std::vector<QRect> whileScrolling;
        bool everythingAtDraw;
    };
    const QRect whole(0, 0, kViewWidth, kViewHeight);
    // Levels -1 and -2 are 20 % and 15 %. At 20 % and above a scroll renders only the strips it
    // uncovers. At 15 % nothing renders during the scroll and the whole view renders at the next
    // draw.
    const Case cases[] = {
        {3, 40, 0, {QRect(0, 0, 40, 300)}, false},
        {3, -30, 25, {QRect(370, 0, 30, 300), QRect(0, 0, 400, 25)}, false},
        {3, 0, -50, {QRect(0, 250, 400, 50)}, false},
        {-1, 17, 0, {QRect(0, 0, 17, 300)}, false}, // 20 %
        {-2, 17, 0, {}, true},                      // 15 %
        {3, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + ": " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
        auto viewport = Show(c.level, {kNorth - 1500, kEast + 2000});
        window.Redraw(*viewport);
        // TakeRenderedAreas empties the record it returns, so the call after the scroll lists only
        // what the scroll rendered.
        EXPECT_EQ(viewport->TakeRenderedAreas(), std::vector<QRect>{whole});
        const double left = viewport->GetLeftEasting();
        const QImage before = window.GetImage().copy();
        viewport->BeginScroll();
        viewport->Scroll(c.dx, c.dy);
        // Scrolling right by dx moves the left edge west by dx divided by the X scale. At level 3
        // (0.4 pixels a metre), dx = 40 moves it 100 m.
        EXPECT_DOUBLE_EQ(viewport->GetLeftEasting(), left - c.dx / viewport->GetXScale());
        // For dx = -30 and dy = 25, the uncovered parts are the right strip from 370 to 400 and
        // the top 25 rows, each listed as its own rectangle.
        EXPECT_EQ(viewport->TakeRenderedAreas(), c.whileScrolling);
        // Nothing waits for paint: the strips are filled now.
        EXPECT_TRUE(window.GetInvalidRegion().isEmpty());
        if (c.dx == 0 && c.dy == 0) {
            EXPECT_EQ(window.GetImage(), before);
        } else if (c.everythingAtDraw) {
            // White where the scroll uncovered the view.
            EXPECT_EQ(window.GetImage().pixel(5, 150), qRgb(255, 255, 255));
        } else {
            // The shown pixels moved, and the strips hold the background's new pixels.
            const QPoint kept(200, 150);
            // The kept pixel at (200, 150) sits far enough from every edge that it stays in view
            // for each shift in the table.
            EXPECT_EQ(window.GetImage().pixel(kept + QPoint(c.dx, c.dy)), before.pixel(kept));
            for (const QRect& strip : c.whileScrolling)
                EXPECT_EQ(window.GetImage().copy(strip), viewport->GetBackgroundLayer().copy(strip));
        }
        viewport->EndScroll();
        // Ending the scroll marks the composed picture dirty, so the features and labels are put
        // back on the next draw.
        EXPECT_TRUE(viewport->IsComposeDirty()) << "features and labels come back after the drag";
        window.Invalidate(whole);
        window.Redraw(*viewport);
        const std::vector<QRect> atDraw = viewport->TakeRenderedAreas();
        // Views that rendered strips during the drag need nothing more at the draw. The 15 % view
        // renders its whole area then.
        EXPECT_EQ(atDraw, c.everythingAtDraw ? std::vector<QRect>{whole} : std::vector<QRect>{});
        // (Below 100 % the view reaches past the series' few segments.)
        if (c.level == 3) {
            EXPECT_LT(LongestUndrawnRun(viewport->GetBackgroundLayer()), 16);
        }
    }
}

TEST_F(VectorViewTest, ScrolledStripsMatchAFreshDraw)
{
    BuildTable();
    auto scrolled = Show(3);
    window.Redraw(*scrolled);
    scrolled->Scroll(-37, 23);
    scrolled->EndScroll();
    window.Invalidate(window.GetClientRect());
    window.Redraw(*scrolled);
    const QImage afterScroll = scrolled->GetBackgroundLayer().copy();
    const CGroundPoint centre = scrolled->GetCenter();

    tarnwick::BackBufferWindow other(QSize(kViewWidth, kViewHeight));
    CVectorMapViewPort fresh(series.get(), &other);
    fresh.SetOptions(&options);
    fresh.SetViewRect(other.GetClientRect());
    fresh.SetZoom(3, false);
    // SetTopLeft, then SetCenter, then SetTopLeft again. The last SetTopLeft gives the fresh view
    // the scrolled view's exact corner, which can lie between whole metres, while GetCenter
    // returns whole metres.
    fresh.SetTopLeft(scrolled->GetTopNorthing(), scrolled->GetLeftEasting());
    fresh.SetCenter(centre.north, centre.east);
    fresh.SetTopLeft(scrolled->GetTopNorthing(), scrolled->GetLeftEasting());
    other.Redraw(fresh);
    int differing = 0;
    for (int y = 0; y < afterScroll.height(); ++y)
        for (int x = 0; x < afterScroll.width(); ++x)
            differing += render_test::IsInk(afterScroll.pixel(x, y), fresh.GetBackgroundLayer().pixel(x, y), 32) ? 1 : 0;
    // One pixel in 200 may differ; for a 400 × 300 view that is 600 pixels.
    EXPECT_LE(differing, afterScroll.width() * afterScroll.height() / 200);
}

TEST_F(VectorViewTest, LayersFollowTheViewSize)
{
    BuildTable();
    auto viewport = Show();
    window.Redraw(*viewport);
    viewport->TakeRenderedAreas();
    // QImage's cache key identifies the image data, so an unchanged key shows the layer was kept
    // rather than made again.
    const qint64 layer = viewport->GetDisplayLayer().cacheKey();
    viewport->SetViewRect(QRect(0, 0, kViewWidth, kViewHeight));
    EXPECT_EQ(viewport->GetDisplayLayer().cacheKey(), layer);
    EXPECT_FALSE(viewport->IsBackgroundDirty());
    EXPECT_FALSE(viewport->IsComposeDirty());
    window.Invalidate(window.GetClientRect());
    window.Redraw(*viewport);
    // An empty record shows that a repaint of an unchanged view copies the display layer and
    // renders no segments.
    EXPECT_TRUE(viewport->TakeRenderedAreas().empty()) << "a repaint copies the display layer";

    viewport->SetViewRect(QRect(0, 0, 200, 100));
    EXPECT_TRUE(viewport->GetDisplayLayer().isNull() && viewport->GetBackgroundLayer().isNull())
        << "the layers of the old size go; the next draw makes the new ones";
    EXPECT_TRUE(viewport->IsBackgroundDirty());
    EXPECT_TRUE(viewport->GetProjectedPath()->GetLabelMap().empty()) << "the layout starts again";
    window.Invalidate(window.GetClientRect());
    window.Redraw(*viewport);
    EXPECT_EQ(viewport->GetDisplayLayer().size(), QSize(200, 100));
    EXPECT_EQ(viewport->GetBackgroundLayer().size(), QSize(200, 100));
    EXPECT_LT(LongestUndrawnRun(viewport->GetBackgroundLayer()), 16) << "the new layer is drawn whole";
    // An empty view rectangle drops the layers, and drawing then leaves the target untouched, as
    // the green check below shows.
    viewport->SetViewRect(QRect());
    EXPECT_TRUE(viewport->GetDisplayLayer().isNull());
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(Qt::green);
    QPainter painter(&target);
    viewport->Draw(&painter, 0, 0, 0, 10, 10);
    painter.end();
    EXPECT_EQ(target.pixel(5, 5), qRgb(0, 255, 0)) << "no view, nothing drawn";
}

TEST_F(VectorViewTest, EnumeratedTilesAreListedOnceAndNoneExcluded)
{
    BuildTable();
    // 50 %: tiles of 200 pixels; the view covers 2000 × 1500 m, three
    // columns and two rows of segments.
    auto viewport = Show(1, {kCentreNorth, kCentreEast + 100});
    std::vector<CStringX> view;
    viewport->EnumerateTiles(QRect(0, 0, kViewWidth, kViewHeight), view);
    const std::set<CStringX> unique(view.begin(), view.end());
    EXPECT_EQ(unique.size(), view.size());
    EXPECT_EQ(view.size(), 6u);
    std::vector<CStringX> ring;
    // The third argument lists keys to leave out, so the ring returns only tiles that are not
    // already in the view list.
    viewport->EnumerateTiles(QRect(-200, -200, kViewWidth + 400, kViewHeight + 400), ring, &view);
    for (const CStringX& key : ring)
        EXPECT_EQ(std::count(view.begin(), view.end(), key), 0) << key;
    EXPECT_EQ(std::set<CStringX>(ring.begin(), ring.end()).size(), ring.size());
    EXPECT_EQ(ring.size() + view.size(), 20u) << "1000 m more on each side: five columns and four rows";
    std::vector<CStringX> none;
    viewport->EnumerateTiles(QRect(), none);
    // An empty rectangle enumerates no tiles at all.
    EXPECT_TRUE(none.empty());
}

TEST_F(VectorViewTest, AFeaturesScreenRectangleTakesInItsLabelAndItsLabelIsHit)
{
    CUserFeature* hut = AddPoint(1, "Field Hut", kNorth - 2000, kEast + 1650);
    BuildTable();
    auto viewport = Show();
    window.Redraw(*viewport);
    const CMapLabel* label = FindLabel(*viewport->GetProjectedPath(), "Field Hut");
    ASSERT_TRUE(label);
    QRect labelOnScreen;
    // The rotated label rectangle is reduced to its axis-aligned ground bounds before converting,
    // so the screen rectangle holds the whole rotated box.
    CMapRect bounds = CRotatedRect(label->GetRect()).GetBounds();
    viewport->GroundRectToScreen(&bounds, &labelOnScreen);
    QRect rect;
    viewport->GetFeatureScreenRect(hut, &rect);
    EXPECT_TRUE(rect.contains(labelOnScreen)) << "label " << labelOnScreen.x() << "," << labelOnScreen.width();
    EXPECT_TRUE(rect.contains(QPoint(60, 190)));

    // The label's far end is beyond the hit tolerance of the symbol: only the layout finds it.
    const QPoint end(labelOnScreen.right() - 4, labelOnScreen.center().y());
    // The far end must lie more than 20 pixels east of the symbol's root at x = 60, so that the
    // hit on it cannot come from the symbol itself.
    ASSERT_GT(end.x() - 60, 20);
    EXPECT_EQ(viewport->HitTestFeatureId(end.x(), end.y()), 1u);
    // 60 pixels below the label finds no feature, and 0 means no hit.
    EXPECT_EQ(viewport->HitTestFeatureId(end.x(), end.y() + 60), 0u);
}

TEST_F(VectorViewTest, PrintedAndPreviewedViewsLeaveAPngCopyWhenTheFolderExists)
{
    BuildTable();
    const std::filesystem::path folder = std::filesystem::path(tarnwick::AppDataFolder()) / "Images";
    // The folder is removed first, so the first preview draw runs with no folder present and must
    // not create one.
    std::filesystem::remove_all(folder);
    auto viewport = Show();
    viewport->SetPreview(true);
    viewport->SetCaching(false);
    window.Redraw(*viewport);
    EXPECT_FALSE(std::filesystem::exists(folder));
    // At least one of the two sample pixels must be non-white, which shows the drawing went on
    // even though no copy could be written.
    EXPECT_FALSE(window.GetImage().pixel(100, 100) == qRgb(255, 255, 255) &&
                 window.GetImage().pixel(300, 200) == qRgb(255, 255, 255)) << "drawing went on";

    std::filesystem::create_directories(folder);
    window.Invalidate(window.GetClientRect());
    window.Redraw(*viewport);
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    const std::string name = copies[0].filename().string();
    // "PrintImage" + "%d%m%y %H%M%S" + ".png"
    ASSERT_EQ(name.size(), std::string("PrintImage").size() + 13 + 4) << name;
    EXPECT_EQ(name.substr(0, 10), "PrintImage");
    // Index 16 is just past the prefix and six date digits, where the space before the time falls.
    EXPECT_EQ(name[16], ' ');
    EXPECT_EQ(name.substr(name.size() - 4), ".png");
    const QImage copy(QString::fromStdString(copies[0].string()));
    // The saved PNG is converted to RGB32 so that it compares exactly with the display layer.
    EXPECT_EQ(copy.convertToFormat(QImage::Format_RGB32), viewport->GetDisplayLayer());

    // A screen view writes none.
    std::filesystem::remove(copies[0]);
    // A viewport made by Show without SetPreview is a screen view.
    auto screen = Show();
    window.Redraw(*screen);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

TEST_F(VectorViewTest, APrintedPageMatchesItsControlImage)
{
    AddPoint(1, "Field Hut", kNorth - 2000, kEast + 1650);
    AddTrack(2, "Ridge Track", {{kNorth - 2150, kEast + 1550}, {kNorth - 2050, kEast + 2000}, {kNorth - 2250, kEast + 2450}});
    BuildTable();
    CVectorMapViewPort page(series.get(), nullptr);
    page.SetOptions(&options);
    page.SetDocument(&document);
    page.SetFeatureTable(&table);
    const QImage printed = PrintedArea(temp, page);
    ASSERT_EQ(printed.size(), QSize(1400, 1000));
    // The middle, with the labels, the features and the corners of four segments.
    const std::string problem =
        CompareWithControlImage(printed.copy(350, 250, 700, 500), "tests/render/data", "vector_print", 0);
    EXPECT_TRUE(problem.empty()) << problem;
}

// A page at the printer's resolution weighs some 100 MB: a page viewport
// that is only asked where its page lies (the preview's source, the
// navigator's page) never makes it.
TEST_F(VectorViewTest, APageMakesItsOneLayerOnlyWhenItIsDrawn)
{
    BuildTable();
    CVectorMapViewPort page(series.get(), nullptr);
    page.SetOptions(&options);
    const QImage printed = PrintedArea(temp, page, [&] {
        EXPECT_TRUE(page.GetDisplayLayer().isNull() && page.GetBackgroundLayer().isNull())
            << "a page set up holds no layer";
    });
    ASSERT_FALSE(printed.isNull());
    // The page's one layer has the printed area's size. The background layer is never made for a
    // page.
    EXPECT_EQ(page.GetDisplayLayer().size(), QSize(1400, 1000));
    EXPECT_TRUE(page.GetBackgroundLayer().isNull());
}

TEST_F(VectorViewTest, APageIsPrintedThroughThePrinter)
{
    BuildTable();
    CPrinter printer;
    printer.SetOutputFile(temp.File("map.pdf"));
    const PrinterDriverSettings a4 = A4AtSixHundred();
    printer.SetDevMode(&a4);
    printer.Open();
    ASSERT_TRUE(printer.IsOpen());
    CVectorMapViewPort page(series.get(), nullptr);
    page.SetOptions(&options);
    page.SetCaching(false);
    page.SetPrinting(true);
    const QRect margins = printer.GetMarginRect();
    // A 600 × 400 pixel part of the page at 1:50000 (0.47 pixels a metre at 600 dpi).
    const QRect area(margins.left() + 100, margins.top() + 100, 600, 400);
    page.SetViewRect(area);
    // The scale here comes from the series' own fScale instead of a fixed 50000.
    const double scale = 1 / (series->fScale / 10000.0 / printer.GetHorizontalResolution());
    page.SetScales(scale, scale);
    page.SetZoomPercent(100);
    page.SetDetailLevel(2);
    page.SetCenter(kNorth - 1500, kEast + 2000);
    ASSERT_TRUE(printer.StartDocument("Map"));
    page.Draw(&printer, 0, 0, 0, area.width(), area.height());
    printer.EndDocument();
    EXPECT_TRUE(page.GetBackgroundLayer().isNull()) << "a page renders its segments into its one layer";
    // Every pixel rendered, the black label's letters aside.
    QImage layer = page.GetDisplayLayer().copy();
    {
        // The black label's corner points give its ground box. After conversion it is whitened
        // with a 40-pixel margin in layer pixels, because black letters could otherwise form zero
        // runs long enough to fail the undrawn check.
        const VectorFeatureSpec black = VectorLabels::Tararua();
        const std::vector<VectorPointSpec>& corners = black.parts[0].points;
        const CMapRect box{corners[0].x, corners[0].y, corners[2].x, corners[2].y, 0};
        QRect letters;
        page.GroundRectToScreen(&box, &letters);
        QPainter painter(&layer);
        painter.fillRect(letters.adjusted(-40, -40, 40, 40), Qt::white); // layer pixels
    }
    EXPECT_LT(LongestUndrawnRun(layer), 16);

    const QImage sheet = RenderFirstPage(temp, temp.File("map.pdf"), 600);
    ASSERT_FALSE(sheet.isNull());
    const QPoint offset(printer.GetHorizontalOffset(), printer.GetVerticalOffset());
    const QRect expected = area.translated(offset);
    // The bounds of the dark pixels on the rendered sheet must fall within the printed area, with
    // 2 pixels of slack on each side.
    const QRect dark = DarkBounds(sheet);
    ASSERT_FALSE(dark.isNull());
    EXPECT_TRUE(expected.adjusted(-2, -2, 2, 2).contains(dark))
        << dark.x() << "," << dark.y() << " " << dark.width() << "x" << dark.height();
    // The map fills its area: grey at its middle, as the layer holds it.
    EXPECT_LT(qGray(sheet.pixel(expected.center())), 250);
}

} // namespace vector_viewport_test
