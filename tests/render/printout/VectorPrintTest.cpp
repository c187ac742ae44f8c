// Printing a packed vector series as the view prints a map page (A4, 600 dpi
// PDF, 10 mm margins): dark squares at known ground points land on the paper
// at true distances, 120 mm apart, and where the page's corner says; the
// grid labels stand at their lines.
#include "foundation/Printer.h"
#include "foundation/QuillonOptions.h"
#include "geodata/series/SeriesTestHelpers.h"
#include "render/PrintPage.h"
#include "render/VectorMapViewPort.h"
#include "support/PackedSeriesWriter.h"
#include "support/PdfPages.h"
#include "support/TempFolder.h"
#include "support/VectorSegmentWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

namespace vector_print_test {

namespace {

constexpr int kNorth = 5500000;
constexpr int kEast = 1700000;
constexpr int kSegments = 10; // 10 × 10 segments of 1 km
constexpr int kMarkMetres = 40;
constexpr double kDotsPerMillimetre = 600 / 25.4;

// Marks 6 km apart east and south (120 mm at 1:50,000), each inside a segment.
const CGroundPoint kMarks[] = {{kNorth - 2500, kEast + 2500}, {kNorth - 2500, kEast + 8500}, {kNorth - 8500, kEast + 2500}};

// A dark grey area, square around the point.
VectorFeatureSpec Mark(int32_t id, CGroundPoint at)
{
    VectorFeatureSpec mark;
    mark.id = id;
    mark.code = 302;
    mark.hitTestable = mark.collectable = true;
    const int half = kMarkMetres / 2;
    mark.parts.push_back({{{at.east - half, at.north + half},
                           {at.east + half, at.north + half},
                           {at.east + half, at.north - half},
                           {at.east - half, at.north - half},
                           {at.east - half, at.north + half}}});
    return mark;
}

void WriteSeries(const std::string& file)
{
    PackedSeriesWriter writer(file);
    writer.Begin();
    int32_t id = 1;
    for (int row = 0; row < kSegments; ++row)
        for (int column = 0; column < kSegments; ++column) {
            std::vector<VectorFeatureSpec> features;
            for (const CGroundPoint& mark : kMarks)
                if (mark.north < kNorth - 1000 * row && mark.north > kNorth - 1000 * (row + 1) &&
                    mark.east > kEast + 1000 * column && mark.east < kEast + 1000 * (column + 1))
                    features.push_back(Mark(id++, mark));
            writer.Add(400 * row, 400 * column, VectorSegmentFileBytes(VectorBodyBytes(features, 1)));
        }
    writer.Commit();
}

// The centroid of the pixels that differ from the paper's white, within a window of the page image.
std::optional<QPointF> InkCentroid(const QImage& page, QPointF around, int reach)
{
    double sx = 0, sy = 0, weight = 0;
    const QPoint centre = around.toPoint();
    for (int y = std::max(0, centre.y() - reach); y < std::min(page.height(), centre.y() + reach); ++y)
        for (int x = std::max(0, centre.x() - reach); x < std::min(page.width(), centre.x() + reach); ++x) {
            const int ink = 255 - qGray(page.pixel(x, y));
            if (ink > 40) {
                sx += x * ink;
                sy += y * ink;
                weight += ink;
            }
        }
    if (weight == 0)
        return std::nullopt;
    return QPointF(sx / weight, sy / weight);
}

TEST(VectorPrint, MarksLandAtTrueDistancesAndWhereThePageCornerSays)
{
    TempFolder temp;
    WriteSeries(temp.File("V.sqlite"));
    SeriesRow row = series_test::RowWithPath("V.sqlite");
    row.fNorthOrigin = kNorth;
    row.fEastOrigin = kEast;
    row.bDigital = true;
    row.iMinScale = 2;
    row.iMaxScale = 1200;
    const std::unique_ptr<CSourceMap> series = series_test::LoadSeries(temp, row, temp.Path().string());

    CPrinter printer;
    printer.SetOutputFile(temp.File("map.pdf"));
    printer.SetFaceName("DejaVu Sans");
    const PrinterDriverSettings a4 = A4AtSixHundred();
    printer.SetDevMode(&a4);
    printer.Open();
    ASSERT_TRUE(printer.IsOpen());

    tarnwick::MapPageRequest request;
    request.seriesScale = series->fScale;
    std::tie(request.gridX, request.gridY) = series->GetGridSpacing();
    request.centre = {kNorth - 5000, kEast + 5000};
    request.attribution = "Vector attribution";
    const auto page = tarnwick::ComputeMapPage(tarnwick::PrinterPageMetrics::Of(printer), request,
                                               [](int, int) { return CStringX("V1 Vector sheet"); });
    ASSERT_TRUE(page);
    CQuillonOptions options;
    options.FeatureFontName = "DejaVu Sans";
    CVectorMapViewPort viewport(series.get(), nullptr);
    viewport.SetOptions(&options);
    tarnwick::SetUpPageViewport(viewport, *page, printer);
    viewport.SetZoomPercent(100);
    viewport.SetDetailLevel(2);
    ASSERT_TRUE(printer.StartDocument("V1 Vector sheet"));
    ASSERT_TRUE(tarnwick::DrawMapPage(viewport, printer));
    ASSERT_TRUE(printer.EndDocument());
    printer.Close();

    const QImage sheet = RenderFirstPage(temp, temp.File("map.pdf"), 600);
    ASSERT_FALSE(sheet.isNull());
    // Where the page's corner and scale put each mark on the paper.
    const QPointF origin(page->pageRect.left() + printer.GetHorizontalOffset(),
                         page->pageRect.top() + printer.GetVerticalOffset());
    std::vector<QPointF> found;
    for (const CGroundPoint& mark : kMarks) {
        const QPointF expected = origin + QPointF((mark.east - page->ground.left) / page->mx,
                                                  (page->ground.top - mark.north) / page->my);
        const std::optional<QPointF> centroid = InkCentroid(sheet, expected, 40);
        ASSERT_TRUE(centroid) << mark.north << " " << mark.east;
        EXPECT_NEAR(centroid->x(), expected.x(), 2);
        EXPECT_NEAR(centroid->y(), expected.y(), 2);
        found.push_back(*centroid);
    }
    const double length = 120 * kDotsPerMillimetre;
    EXPECT_NEAR(found[1].x() - found[0].x(), length, length * 0.005);
    EXPECT_NEAR(found[2].y() - found[0].y(), length, length * 0.005);
    EXPECT_TRUE(PdfText(temp.File("map.pdf")).contains("V1 Vector sheet Scale 1:50000"));

    // Each line of the 1,000 m grid has its label across it (a column's a
    // letter to the line's left, a row's half its height above), read back
    // by pdftotext in points.
    constexpr double kPointsPerDot = 72.0 / 600;
    const std::vector<PdfWord> words = PdfWords(temp.File("map.pdf"));
    // The label of the value up the page's left edge (a row's) or along its bottom.
    const auto labelOf = [&](int value, bool row) -> std::optional<QRectF> {
        for (const PdfWord& word : words)
            if (word.text == QString::asprintf("%03d", value / 100 % 1000) &&
                (std::abs(word.box.left() - origin.x() * kPointsPerDot) < 1) == row)
                return word.box;
        return std::nullopt;
    };
    int labelled = 0;
    for (int east = page->ground.left + 1000; east < page->ground.right; east += 1000, ++labelled) {
        const double line = (origin.x() + (east - page->ground.left) / page->mx) * kPointsPerDot;
        const std::optional<QRectF> label = labelOf(east, false);
        ASSERT_TRUE(label) << east;
        EXPECT_TRUE(label->left() < line && line < label->right()) << east << " at " << line;
    }
    for (int north = page->ground.bottom + 1000; north < page->ground.top; north += 1000, ++labelled) {
        const double line = (origin.y() + (page->ground.top - north) / page->my) * kPointsPerDot;
        const std::optional<QRectF> label = labelOf(north, true);
        ASSERT_TRUE(label) << north;
        EXPECT_TRUE(label->top() < line && line < label->bottom()) << north << " at " << line;
    }
    EXPECT_EQ(labelled, 9 + 13);
}

} // namespace

} // namespace vector_print_test
