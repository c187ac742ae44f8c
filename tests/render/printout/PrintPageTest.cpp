// The geometry of printed pages: the page inside the margins, metres per
// device pixel at the screen's scale, the ground corner on the series' grid,
// the caption, and the legend's box.
#include "render/PrintPage.h"

#include "foundation/Printer.h"
#include "support/FakePrinterSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace print_page_test {

using tarnwick::ComputeLegendBox;
using tarnwick::ComputeMapPage;
using tarnwick::MapPageRequest;
using tarnwick::PrinterPageMetrics;

namespace {

// Device pixels per tenth of a millimetre at 600 dpi, 600 pixels to 254 tenths; margins and paper
// sizes below are in tenths of a millimetre, so a margin of 100 is 10 mm.
constexpr double kSixHundred = 600 / 254.0;

// A4 at 600 dpi (4958 × 7017 device pixels as the PDF engine rounds it) without unprintable edges.
PrinterPageMetrics A4Metrics(int margin = 100, double pxX = kSixHundred, double pxY = kSixHundred)
{
    PrinterPageMetrics metrics;
    metrics.pxX = pxX;
    metrics.pxY = pxY;
    // Paper sizes truncate to whole pixels: 2100 tenths give int(4960.6) = 4960, and 2970 tenths
    // give 7015.
    metrics.printableWidth = static_cast<int>(2100 * pxX);
    metrics.printableHeight = static_cast<int>(2970 * pxY);
    metrics.leftMargin = metrics.rightMargin = metrics.topMargin = metrics.bottomMargin = margin;
    // The margin in whole pixels, rounded down: 100 tenths give floor(236.2) = 236.
    const int left = static_cast<int>(std::floor(margin * pxX));
    const int top = static_cast<int>(std::floor(margin * pxY));
    // QRect's two-corner form is inclusive, hence the -1: the page is printableWidth - 2 * 236
    // pixels wide, 4488 for A4 with 10 mm margins.
    metrics.pageRect = QRect(QPoint(left, top),
                             QPoint(metrics.printableWidth - left - 1, metrics.printableHeight - top - 1));
    // Ten points; the caption height check divides this by the printable height.
    metrics.fontHeight = 10;
    return metrics;
}

// CGroundPoint takes north first: the default centre is 5432100 N, 1765432 E.
MapPageRequest Fifty(CGroundPoint centre = {5432100, 1765432})
{
    MapPageRequest request;
    request.seriesScale = 50000;
    request.gridX = request.gridY = 1000;
    request.centre = centre;
    request.attribution = "Crown Copyright Reserved";
    return request;
}

// Sheet-name callback that ignores the corner it is given; its text opens the caption, as the
// scale test checks.
CStringX NoSheet(int, int)
{
    return "Map not available";
}

TEST(PrintPage, TenMillimetreMarginsWithOffsetsOfFiftyPixels)
{
    TempFolder jobs;
    FakePrinterSystem system(jobs.Path().string());
    FakePrinterSystem::Printer edges;
    edges.name = "Edges";
    // Six points are 6/72 inch, which is 50 pixels at 600 dpi.
    edges.sideEdge = edges.endEdge = 25.4 * 6 / 72; // 6 points: 50 pixels at 600 dpi
    system.AddPrinter(edges);
    CPrinter printer;
    printer.SetPrinterName("Edges");
    ASSERT_TRUE(printer.LoadDevMode());
    ASSERT_EQ(printer.GetHorizontalOffset(), 50);
    ASSERT_EQ(printer.GetVerticalOffset(), 50);

    const PrinterPageMetrics metrics = PrinterPageMetrics::Of(printer);
    const int w = printer.GetPrintableWidth();
    const int h = printer.GetPrintableHeight();
    // The 10 mm margin lies 236 pixels from the paper's edge, but page coordinates start at the
    // printable area, 50 pixels in: 236 - 50 = 186.
    EXPECT_EQ(metrics.pageRect, QRect(QPoint(186, 186), QPoint(w - 186 - 1, h - 186 - 1)));
    const auto page = ComputeMapPage(metrics, Fifty(), NoSheet);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageRect, metrics.pageRect);
}

TEST(PrintPage, MetresPerDevicePixelFollowTheScaleShownOnScreen)
{
    struct Case {
        double factor;
        const char* scaleText;
    };
    const PrinterPageMetrics metrics = A4Metrics();
    // In 1:66666 the scale text truncates 50000 / 0.75 = 66666.7.
    for (const Case& c : {Case{1.0, "Scale 1:50000"}, Case{2.0, "Scale 1:25000"}, Case{1.0 / 3, "Scale 1:150000"},
                          Case{0.75, "Scale 1:66666"}}) {
        SCOPED_TRACE(c.scaleText);
        MapPageRequest request = Fifty();
        request.zoomFactor = c.factor;
        const auto page = ComputeMapPage(metrics, request, NoSheet);
        ASSERT_TRUE(page);
        // 1:50000 at 100 %: 5 / pxX metres a device pixel.
        EXPECT_DOUBLE_EQ(page->mx, 5 / c.factor / kSixHundred);
        EXPECT_DOUBLE_EQ(page->my, page->mx);
        // Ground sizes are the page's pixels times metres per pixel, rounded half up to whole
        // metres.
        EXPECT_EQ(page->groundWidth, static_cast<int>(std::floor(metrics.pageRect.width() * page->mx + 0.5)));
        EXPECT_EQ(page->groundHeight, static_cast<int>(std::floor(metrics.pageRect.height() * page->my + 0.5)));
        EXPECT_EQ(page->caption, CStringX("Map not available ") + c.scaleText + "\n[Crown Copyright Reserved]");
    }
}

TEST(PrintPage, AGridCellIsSquareOnAPrinterOfTwoResolutions)
{
    // 600 dpi across, 300 dpi down: a page 200 mm square is 4724 × 2362 pixels.
    PrinterPageMetrics metrics = A4Metrics(100, 600 / 254.0, 300 / 254.0);
    // Replaces the page so both sides are 200 mm: 4724 pixels at 600 dpi across and 2362 at 300
    // dpi down.
    metrics.pageRect = QRect(0, 0, 4724, 2362);
    const auto page = ComputeMapPage(metrics, Fifty(), NoSheet);
    ASSERT_TRUE(page);
    // Pixels twice as tall cover twice the ground northwards, so a grid cell stays square on
    // paper.
    EXPECT_DOUBLE_EQ(page->my, 2 * page->mx);
    // A 1000 m cell in device pixels each way, in millimetres on paper.
    EXPECT_NEAR(1000 / page->mx / (600 / 25.4), 20.0, 1e-9);
    EXPECT_NEAR(1000 / page->my / (300 / 25.4), 20.0, 1e-9);
    // 4724 pixels are a fraction of a pixel short of 200 mm either way.
    EXPECT_EQ(page->groundWidth, 9999);
    EXPECT_EQ(page->groundHeight, 9999);
}

TEST(PrintPage, TheCornerLiesOnTheGridOrOnWholeMetres)
{
    const PrinterPageMetrics metrics = A4Metrics();
    struct Case {
        const char* name;
        int grid;
        bool align;
        CGroundPoint centre;
        bool onGrid;
    };
    // The page covers 190 by 277 mm at 1:50,000: 9500 by 13,850 m. A grid
    // wider than half of that would move the page by more than a quarter of
    // it: the page stays centred.
    for (const Case& c : {Case{"Aligned", 1000, true, {5432100, 1765432}, true},
                          Case{"AlignedRoundingUp", 1000, true, {5432900, 1765950}, true},
                          Case{"CoarseGrid", 4000, true, {5432100, 1765432}, true},
                          Case{"GridWiderThanHalfThePage", 5000, true, {5432100, 1765432}, false},
                          Case{"GridWiderThanThePage", 10000, true, {5432100, 1765432}, false},
                          Case{"NotAligned", 1000, false, {5432100, 1765432}, false},
                          Case{"NoGrid", 0, true, {5432100, 1765432}, false}}) {
        SCOPED_TRACE(c.name);
        MapPageRequest request = Fifty(c.centre);
        request.gridX = request.gridY = c.grid;
        request.alignOnGrid = c.align;
        // Records each call of the sheet-name callback, so the test can check that it is asked
        // once, for the bottom-left corner.
        std::vector<CGroundPoint> asked;
        const auto page = ComputeMapPage(metrics, request, [&](int north, int east) {
            asked.push_back({north, east});
            return CStringX("BQ31 Tararua");
        });
        ASSERT_TRUE(page);
        // The page centred on the centre, as the viewport centres itself.
        const double width = metrics.pageRect.width() * page->mx;
        const double height = metrics.pageRect.height() * page->my;
        const double left = c.centre.east - width / 2;
        const double bottom = c.centre.north + height / 2 - height;
        if (c.onGrid) {
            // Aligned corners go to the nearest grid multiple: the A4 page is 4488 × 2.11667 =
            // 9499.6 m wide, so left = 1765432 - 4749.8 = 1760682.2, which becomes 1761000.
            EXPECT_EQ(page->ground.left, std::lround(left / c.grid) * c.grid);
            EXPECT_EQ(page->ground.bottom, std::lround(bottom / c.grid) * c.grid);
        } else {
            // Otherwise the corner truncates to whole metres, 1760682 in the same case.
            EXPECT_EQ(page->ground.left, static_cast<int>(left));
            EXPECT_EQ(page->ground.bottom, static_cast<int>(bottom));
        }
        // The ground rectangle's sides equal the rounded ground sizes, wherever the corner was
        // placed.
        EXPECT_EQ(page->ground.right - page->ground.left, page->groundWidth);
        EXPECT_EQ(page->ground.top - page->ground.bottom, page->groundHeight);
        ASSERT_EQ(asked.size(), 1u);
        // The callback gets the bottom-left corner, north first.
        EXPECT_EQ(asked[0], (CGroundPoint{page->ground.bottom, page->ground.left}));
        EXPECT_EQ(page->caption, "BQ31 Tararua Scale 1:50000\n[Crown Copyright Reserved]");
        // The printer font's 10 points over the printable height of 297 mm.
        EXPECT_NEAR(page->captionHeight, (10 / 72.0) / (metrics.printableHeight / kSixHundred / 254), 1e-12);
    }
}

TEST(PrintPage, NoPageWithoutResolutionOrRoomInsideTheMargins)
{
    // 300 mm of margin leaves nothing of A4's 210 mm width.
    EXPECT_FALSE(ComputeMapPage(A4Metrics(1500), Fifty(), NoSheet)) << "150 mm side margins on A4";
    EXPECT_FALSE(ComputeMapPage(A4Metrics(100, 0, 0), Fifty(), NoSheet));
    PrinterPageMetrics nothing;
    // A default-constructed metrics gives neither a page nor a legend box.
    EXPECT_FALSE(ComputeMapPage(nothing, Fifty(), NoSheet));
    EXPECT_FALSE(ComputeLegendBox(nothing));
    EXPECT_FALSE(ComputeLegendBox(A4Metrics(1500)));
}

TEST(LegendBox, KeepsItsShapeInsideTheMargins)
{
    struct Case {
        const char* name;
        bool landscape;
        bool fullHeight;
    };
    for (const Case& c : {Case{"PortraitFullWidth", false, false}, Case{"LandscapeFullHeight", true, true}}) {
        SCOPED_TRACE(c.name);
        PrinterPageMetrics metrics = A4Metrics();
        // Swapping the printable sizes turns the sheet landscape: 7015 wide by 4960 high.
        if (c.landscape)
            std::swap(metrics.printableWidth, metrics.printableHeight);
        // 40 mm side margins; the page rectangle as the printer gives it, offsets of 50 pixels.
        metrics.leftMargin = metrics.rightMargin = 400;
        const int offset = 50;
        // The 40 mm margin is floor(944.9) = 944 pixels from the paper's edge; page coordinates
        // start 50 pixels in, so the page's left is 894.
        const int left = static_cast<int>(std::floor(400 * kSixHundred)) - offset;
        const int top = static_cast<int>(std::floor(100 * kSixHundred)) - offset;
        metrics.pageRect = QRect(QPoint(left, top), QPoint(metrics.printableWidth + offset - (left + offset) - 1,
                                                           metrics.printableHeight + offset - (top + offset) - 1));
        const auto box = ComputeLegendBox(metrics);
        ASSERT_TRUE(box);
        EXPECT_TRUE(metrics.pageRect.contains(*box)) << "inside the margins";
        // The box keeps a 128:235 shape, within the rounding of one side.
        EXPECT_NEAR(box->width() / double(box->height()), 128.0 / 235.0, 0.002);
        // The paper less both margins: portrait 4960 - 1888 = 3072 wide, landscape 4960 - 472 =
        // 4488 high.
        const int freeWidth = metrics.printableWidth - 2 * static_cast<int>(std::floor(400 * kSixHundred));
        const int freeHeight = metrics.printableHeight - 2 * static_cast<int>(std::floor(100 * kSixHundred));
        EXPECT_EQ(box->top(), top);
        // Landscape is limited by height: 4488 × 128 / 235 gives 2444 wide, centred between the
        // margins. Portrait is limited by width: 3072 × 235 / 128 = 5640 high, which fits the 6543
        // free rows.
        if (c.fullHeight) {
            EXPECT_EQ(box->height(), freeHeight);
            EXPECT_EQ(box->width(), static_cast<int>(freeHeight * 128.0 / 235.0));
            EXPECT_EQ(box->left(), left + (freeWidth - box->width()) / 2);
        } else {
            EXPECT_EQ(box->width(), freeWidth);
            EXPECT_EQ(box->height(), static_cast<int>(freeWidth * 235.0 / 128.0));
            EXPECT_EQ(box->left(), left);
        }
    }
}

} // namespace

} // namespace print_page_test
