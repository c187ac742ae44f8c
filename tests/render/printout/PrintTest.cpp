// Printing a raster series through CPrinter to a PDF page (A4, 600 dpi) at
// the page scale the view sets up: marks on the map land at true distances
// on paper, the caption and the corner labels are on the page as text, and a
// cancelled job paints nothing.
#include "../RenderTestSupport.h"
#include "foundation/Printer.h"
#include "foundation/QuillonOptions.h"
#include "render/PrintPage.h"
#include "support/PdfPages.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <tuple>

namespace print_test {

using namespace render_test;

namespace {

// Marks 4000 m apart east and south: 80 mm on paper at 1:50000 and 100 %.
const CGroundPoint kMarkA{kNorth - 3300, kEast + 3300};
const CGroundPoint kMarkB{kNorth - 3300, kEast + 7300};
const CGroundPoint kMarkC{kNorth - 7300, kEast + 3300};
constexpr int kMarkPixels = 16; // in a 400-pixel segment: 40 m

// White segments over 10 × 10 km with a black square at each mark.
void WriteMarkedSegments(const std::filesystem::path& folder)
{
    const SeriesFolderWriter writer(folder, ".jpg");
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column) {
            QImage image(kSegmentPixels, kSegmentPixels, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            const int top = kNorth - row * kSegmentMetres;
            const int left = kEast + column * kSegmentMetres;
            for (const CGroundPoint& mark : {kMarkA, kMarkB, kMarkC}) {
                const double x = (mark.east - left) / 2.5;
                const double y = (top - mark.north) / 2.5;
                painter.fillRect(QRectF(x - kMarkPixels / 2.0, y - kMarkPixels / 2.0, kMarkPixels, kMarkPixels),
                                 Qt::black);
            }
            painter.end();
            writer.Add(row * kSegmentPixels, column * kSegmentPixels, EncodeJpeg(image, 95));
        }
}

// The centroid of the dark pixels within a window of the page image.
QPointF DarkCentroid(const QImage& page, QPoint around, int reach)
{
    double sx = 0, sy = 0, weight = 0;
    for (int y = std::max(0, around.y() - reach); y < std::min(page.height(), around.y() + reach); ++y)
        for (int x = std::max(0, around.x() - reach); x < std::min(page.width(), around.x() + reach); ++x) {
            const int dark = 255 - qGray(page.pixel(x, y));
            if (dark > 128) {
                sx += x * dark;
                sy += y * dark;
                weight += dark;
            }
        }
    return weight > 0 ? QPointF(sx / weight, sy / weight) : QPointF(-1, -1);
}

class Printing : public FlatSeries {
protected:
    void SetUp() override
    {
        BuildGammaTables(0);
        WriteMarkedSegments(temp.Path() / "maps" / "Topo");
        series = series_test::LoadSeries(temp, Row(), (temp.Path() / "maps").string());
        printer.SetOutputFile(temp.File("map.pdf"));
        printer.SetFaceName("DejaVu Sans");
        const PrinterDriverSettings a4 = A4AtSixHundred();
        printer.SetDevMode(&a4);
        printer.Open();
        options.FeatureFontName = "DejaVu Sans";
    }

    // The page viewport as the view sets one up: the page inside the
    // margins at the scale shown on screen, its corner on the grid, the
    // screen's percentage and detail level.
    void PreparePage(CQuillonViewPort& page, double factor, CGroundPoint centre)
    {
        tarnwick::MapPageRequest request;
        request.seriesScale = series->fScale;
        request.zoomFactor = factor;
        std::tie(request.gridX, request.gridY) = series->GetGridSpacing();
        request.centre = centre;
        request.attribution = "Test attribution";
        const auto geometry = tarnwick::ComputeMapPage(tarnwick::PrinterPageMetrics::Of(printer), request,
                                                       [](int, int) { return CStringX("BQ31 Test sheet"); });
        ASSERT_TRUE(geometry);
        page.SetOptions(&options);
        tarnwick::SetUpPageViewport(page, *geometry, printer);
        page.SetZoomPercent(100 * factor);
        page.SetDetailLevel(2);
    }

    CPrinter printer;
    CQuillonOptions options;
};

} // namespace

TEST_F(Printing, MarksLandAtTrueDistancesAndTheCaptionAndLabelsAreText)
{
    for (double factor : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "zoom factor " << factor);
        ASSERT_TRUE(printer.IsOpen());
        CQuillonViewPort page(series.get(), nullptr);
        PreparePage(page, factor, {kNorth - 5000, kEast + 5000});
        ASSERT_TRUE(printer.StartDocument("Map"));
        EXPECT_TRUE(tarnwick::DrawMapPage(page, printer));
        printer.EndDocument();
        EXPECT_EQ(page.GetUncachedCount(), 0);

        const QImage sheet = RenderFirstPage(temp, temp.File("map.pdf"), 600);
        ASSERT_FALSE(sheet.isNull());
        const QPoint offset(printer.GetHorizontalOffset(), printer.GetVerticalOffset());
        auto centroid = [&](CGroundPoint mark) {
            const QPoint predicted = page.GroundToScreen(mark.north, mark.east) + offset;
            return DarkCentroid(sheet, predicted, 120);
        };
        const QPointF a = centroid(kMarkA);
        const QPointF b = centroid(kMarkB);
        const QPointF c = centroid(kMarkC);
        ASSERT_GE(a.x(), 0);
        // Each mark where the page's transform puts it, however many tiles
        // (of a fractional number of pixels) lie before it.
        for (const auto& [mark, found] : {std::pair{kMarkA, a}, {kMarkB, b}, {kMarkC, c}}) {
            const QPoint predicted = page.GroundToScreen(mark.north, mark.east) + offset;
            EXPECT_NEAR(found.x(), predicted.x(), 1.5);
            EXPECT_NEAR(found.y(), predicted.y(), 1.5);
        }
        // 4000 m at 1:(50000 / factor), in pixels at 600 dpi.
        const double expected = 4000.0 * factor / 50000 * 1000 / 25.4 * 600;
        EXPECT_NEAR(std::hypot(b.x() - a.x(), b.y() - a.y()), expected, expected * 0.005);
        EXPECT_NEAR(std::hypot(c.x() - a.x(), c.y() - a.y()), expected, expected * 0.005);
        EXPECT_NEAR(b.y(), a.y(), 2);
        EXPECT_NEAR(c.x(), a.x(), 2);

        const QString text = PdfText(temp.File("map.pdf"));
        EXPECT_TRUE(text.contains(factor == 1.0 ? "BQ31 Test sheet Scale 1:50000" : "BQ31 Test sheet Scale 1:25000"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("[Test attribution]"));
        EXPECT_TRUE(text.contains(QString::fromUtf8("Printed by Tarnwick\xE2\x84\xA2")));
        const CGroundPoint origin = page.GetOrigin();
        EXPECT_TRUE(text.contains(QString::number(origin.east) + "E"));
        EXPECT_TRUE(text.contains(QString::number(origin.north) + "N"));
    }
}

TEST_F(Printing, ACancelledJobPaintsNothingButStillDeletesItsSegments)
{
    CQuillonViewPort page(series.get(), nullptr);
    PreparePage(page, 1.0, {kNorth - 5000, kEast + 5000});
    ASSERT_TRUE(printer.StartDocument("Map"));
    printer.SetAborted(true); // the progress window's Cancel
    EXPECT_FALSE(tarnwick::DrawMapPage(page, printer)) << "no labels or caption after a cancel";
    printer.EndDocument();
    EXPECT_EQ(page.GetUncachedCount(), 0);
    const QImage sheet = RenderFirstPage(temp, temp.File("map.pdf"), 100);
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(DarkBounds(sheet).isNull());
}

} // namespace print_test
