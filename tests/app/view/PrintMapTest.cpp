// Printing the map at true scale on the "PDF file" printer: pages of both
// marked series on A4 and A3 in both orientations, measured on the PDF at
// 600 dpi (marks at least 120 mm apart on each axis within 0.5 %), the page's
// corner on the grid or on whole metres, and the page's title and texts.
#include "PrintFixture.h"

#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "support/PdfPages.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace print_map_test {

namespace {

constexpr int kPrintMap = 31785;
constexpr double kDotsPerMillimetre = 600 / 25.4;

struct PageCase {
    const char* name;
    QPageSize::PageSizeId paper;
    bool landscape;
    int zoomStep; // 3: 100 %, 5: 200 %
};

// The page as pdfinfo reports it, in points.
QSizeF PaperPoints(QPageSize::PageSizeId paper, bool landscape)
{
    const QSizeF points = QPageSize(paper).size(QPageSize::Point);
    return landscape ? points.transposed() : points;
}

// Prints the page the view would print now and checks it; the page's
// viewport, made afresh, says where on the paper it lies.
void CheckPrintedPage(PrintWorld& world, const MarkedSeries& series, const PageCase& c)
{
    SCOPED_TRACE(std::string(series.name) + " " + c.name);
    TempFolder files;
    const std::string pdf = files.File("page.pdf");
    world.UsePdfPrinter(c.paper, c.landscape);
    world.View().SetZoom(c.zoomStep);
    PdfFileAnswer answer(pdf);
    MessageBoxRecorder boxes;
    ASSERT_TRUE(world.Execute(kPrintMap));
    ASSERT_EQ(boxes.Count(), 0u) << boxes.Requests()[0].text;
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::unique_ptr<CBaseQuillonViewPort> page = world.View().CreatePrintViewport(world.View().GetCentre());
    ASSERT_NE(page, nullptr);
    const QRect area = page->GetViewRect();

    // Paper, orientation and title: the sheet at the page's centre.
    const QString info = PdfInfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Pages:\s+1\b)"))) << info.toStdString();
    const QSizeF points = PdfPageSizePoints(info);
    const QSizeF expected = PaperPoints(c.paper, c.landscape);
    EXPECT_NEAR(points.width(), expected.width(), 1);
    EXPECT_NEAR(points.height(), expected.height(), 1);
    const CGroundPoint centre = page->GetCenter();
    EXPECT_EQ(PdfTitle(info).toStdString(), world.View().GetSheetDescription(centre.north, centre.east));

    // The corner mark one spacing in from the left and bottom edges, and the
    // marks at least 120 mm away from it to the east and to the north.
    const double denominator = series.scale / CBaseQuillonViewPort::GetZoomFactor(c.zoomStep);
    const double spacingMillimetres = series.grid / denominator * 1000;
    const double spacing = spacingMillimetres * kDotsPerMillimetre;
    const int steps = static_cast<int>(std::ceil(120 / spacingMillimetres));
    const QPointF corner(area.left() + spacing, area.top() + area.height() - spacing);
    const auto at = [&](QPointF point) { return DarkCentroid(files, pdf, point.toPoint(), 40); };
    const std::optional<QPointF> first = at(corner);
    const std::optional<QPointF> east = at(corner + QPointF(steps * spacing, 0));
    const std::optional<QPointF> north = at(corner - QPointF(0, steps * spacing));
    ASSERT_TRUE(first && east && north);
    EXPECT_NEAR(first->x(), corner.x(), 2) << "the page's left edge on the grid";
    EXPECT_NEAR(first->y(), corner.y(), 2) << "the page's bottom edge on the grid";
    const double length = steps * spacing;
    EXPECT_NEAR(east->x() - first->x(), length, length * 0.005);
    EXPECT_NEAR(east->y(), first->y(), 2);
    EXPECT_NEAR(first->y() - north->y(), length, length * 0.005);
    EXPECT_NEAR(north->x(), first->x(), 2);

    const QString text = PdfText(pdf);
    const CGroundPoint origin = page->GetOrigin();
    for (const QString& expectedText :
         {QString("Scale 1:%1").arg(static_cast<int>(denominator + 0.001)), QString("[%1]").arg(kAttribution),
          QString::fromUtf8("Printed by Tarnwick\xE2\x84\xA2"), QString("%1E").arg(origin.east, 7, 10, QChar('0')),
          QString("%1N").arg(origin.north, 7, 10, QChar('0'))})
        EXPECT_TRUE(text.contains(expectedText)) << expectedText.toStdString() << " in " << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(world.View().GetSheetDescription(origin.north, origin.east))));
    world.MapPrinter().Close();
}

TEST(PrintMap, PagesOfOneToFiftyThousandAtTrueScale)
{
    PrintWorld world(Marks50k());
    for (const PageCase& c : {PageCase{"A4 portrait", QPageSize::A4, false, 3},
                              PageCase{"A4 landscape", QPageSize::A4, true, 3},
                              PageCase{"A3 portrait", QPageSize::A3, false, 3},
                              PageCase{"A3 landscape", QPageSize::A3, true, 3},
                              PageCase{"A4 portrait at 200 %", QPageSize::A4, false, 5}})
        CheckPrintedPage(world, Marks50k(), c);
    EXPECT_EQ(world.View().GetPrintedPages().GetCount(), 5);
}

TEST(PrintMap, PagesOfOneToTwoHundredAndFiftyThousandAtTrueScale)
{
    PrintWorld world(Marks250k());
    for (const PageCase& c : {PageCase{"A4 portrait", QPageSize::A4, false, 3},
                              PageCase{"A4 landscape", QPageSize::A4, true, 3},
                              PageCase{"A3 portrait", QPageSize::A3, false, 3},
                              PageCase{"A3 landscape", QPageSize::A3, true, 3}})
        CheckPrintedPage(world, Marks250k(), c);
}

// Without alignment the page's left and bottom edges are the centred page's, truncated to whole metres.
TEST(PrintMap, AnUnalignedPageStartsOnWholeMetres)
{
    PrintWorld world(Marks50k());
    world.View().GetOptions().DontAlignPrintoutOnGrid = true;
    // A centre off the grid, so that the page's edges are too.
    world.View().GoToPosition(Marks50k().centre.north + 333, Marks50k().centre.east + 271, true);
    world.UsePdfPrinter(QPageSize::A4, false);
    TempFolder files;
    const std::string pdf = files.File("page.pdf");
    PdfFileAnswer answer(pdf);
    ASSERT_TRUE(world.Execute(kPrintMap));
    const CPrinter& printer = world.MapPrinter();
    const QRect area = printer.GetMarginRect();

    // The Part's geometry, computed here: metres a device pixel at 1:50,000, the page centred on the screen's centre.
    const CGroundPoint centre = world.View().GetCentre();
    const double mx = 50000 / 10000.0 / printer.GetHorizontalResolution();
    const double my = 50000 / 10000.0 / printer.GetVerticalResolution();
    const int left = static_cast<int>(centre.east - area.width() * mx / 2);
    const double top = centre.north + area.height() * my / 2;
    const int bottom = static_cast<int>(top - area.height() * my);
    const int groundHeight = static_cast<int>(std::floor(area.height() * my + 0.5));
    ASSERT_NE(left % 1000, 0);
    ASSERT_NE(bottom % 1000, 0);
    // The first grid line past each edge that a whole mark (40 m) lies beyond.
    const auto firstLine = [](int edge) { return (edge + 20) / 1000 * 1000 + 1000; };
    const QPointF expected(area.left() + (firstLine(left) - left) / mx,
                           area.top() + (bottom + groundHeight - firstLine(bottom)) / my);
    const std::optional<QPointF> mark = DarkCentroid(files, pdf, expected.toPoint(), 40);
    ASSERT_TRUE(mark);
    EXPECT_NEAR(mark->x(), expected.x(), 2);
    EXPECT_NEAR(mark->y(), expected.y(), 2);
    // The corner labels of an unaligned page: its own corner, not the grid line before it.
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QString("%1E").arg(left, 7, 10, QChar('0')))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("%1N").arg(bottom, 7, 10, QChar('0')))) << text.toStdString();
}

// A page goes onto the grid only where the grid spacing is at most half its
// ground width and height; else it stays centred on the screen's centre, which
// snapping would have moved towards its edge. Either way the corner labels
// name the page's own corner.
TEST(PrintMap, APageGoesOnTheGridOnlyWhereTheGridIsAtMostHalfThePage)
{
    const MarkedSeries& series = Marks250k();
    PrintWorld world(series);
    struct Case {
        const char* name;
        bool landscape;
        int zoomStep; // 3: 100 %, 7: 400 %
        bool onGrid;
    };
    // Inside 10 mm margins an A4 page covers about 47.5 by 69.3 km at 1:250,000,
    // so the 10 km grid is less than half of it; at 400 % (1:62,500) about 11.9
    // by 17.3 km, and the grid is more than half its width.
    const Case cases[] = {{"A4 portrait 100 %", false, 3, true},
                          {"A4 landscape 100 %", true, 3, true},
                          {"A4 portrait 400 %", false, 7, false},
                          {"A4 landscape 400 %", true, 7, false}};
    // A grid point, and the screen's centre 4000 m north and 4500 m east of it:
    // snapped, the small page would move by up to 5 km.
    const CGroundPoint mark = series.centre;
    ASSERT_EQ(mark.east % series.grid, 0);
    ASSERT_EQ(mark.north % series.grid, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.UsePdfPrinter(QPageSize::A4, c.landscape);
        world.View().SetZoom(c.zoomStep);
        world.View().GoToPosition(mark.north + 4000, mark.east + 4500, true);
        const CGroundPoint centre = world.View().GetCentre();
        ASSERT_TRUE(NearGround(centre, {mark.north + 4000, mark.east + 4500}, 1)) << DescribeGround(centre);
        TempFolder files;
        const std::string pdf = files.File("page.pdf");
        PdfFileAnswer answer(pdf);
        MessageBoxRecorder boxes;
        ASSERT_TRUE(world.Execute(kPrintMap));
        ASSERT_EQ(boxes.Count(), 0u);
        const CPrinter& printer = world.MapPrinter();
        const QRect area = printer.GetMarginRect();

        // The page worked out here from the printer's figures: metres a device
        // pixel at the scale shown, the page centred on the screen's centre,
        // then its left and bottom edges on the nearest grid lines, or
        // truncated to whole metres.
        const double denominator = series.scale / CBaseQuillonViewPort::GetZoomFactor(c.zoomStep);
        const double mx = denominator / 10000.0 / printer.GetHorizontalResolution();
        const double my = denominator / 10000.0 / printer.GetVerticalResolution();
        const double width = area.width() * mx;
        const double height = area.height() * my;
        ASSERT_EQ(2 * series.grid <= width && 2 * series.grid <= height, c.onGrid);
        const auto nearestLine = [&](double edge) { return static_cast<int>(edge / series.grid + 0.5) * series.grid; };
        const double centredLeft = centre.east - width / 2;
        const double centredBottom = centre.north + height / 2 - height;
        const int left = c.onGrid ? nearestLine(centredLeft) : static_cast<int>(centredLeft);
        const int bottom = c.onGrid ? nearestLine(centredBottom) : static_cast<int>(centredBottom);
        const int top = bottom + static_cast<int>(std::floor(height + 0.5));

        // The grid point's mark on paper, where that page puts it.
        const QPointF expected(area.left() + (mark.east - left) / mx, area.top() + (top - mark.north) / my);
        const std::optional<QPointF> found = DarkCentroid(files, pdf, expected.toPoint(), 60);
        ASSERT_TRUE(found) << "no mark near " << expected.x() << ", " << expected.y();
        EXPECT_NEAR(found->x(), expected.x(), 2);
        EXPECT_NEAR(found->y(), expected.y(), 2);
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QString("%1E").arg(left, 7, 10, QChar('0')))) << left << " in " << text.toStdString();
        EXPECT_TRUE(text.contains(QString("%1N").arg(bottom, 7, 10, QChar('0'))))
            << bottom << " in " << text.toStdString();
    }
}

// The longest run of dark pixels (grey below 128) along a row, or down a column, of the image.
int LongestDarkRun(const QImage& image, Qt::Orientation along)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const bool rows = along == Qt::Horizontal;
    const int lines = rows ? grey.height() : grey.width();
    const int length = rows ? grey.width() : grey.height();
    int longest = 0;
    for (int line = 0; line < lines; ++line) {
        int run = 0;
        for (int i = 0; i < length; ++i) {
            const uchar value = rows ? grey.constScanLine(line)[i] : grey.constScanLine(i)[line];
            run = value < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// A page of the packed vector series shows its marks and nothing else dark:
// no line where its tiles meet, whose edges on paper are rounded to device
// pixels (at 1:50,000 and 600 dpi a 1 km tile is 472 or 473 pixels).
TEST(PrintMap, AVectorPageShowsNoLineItsMapDoesNotHave)
{
    const MarkedSeries& series = MarksVector();
    PrintWorld world(series);
    for (const PageCase& c : {PageCase{"A4 portrait", QPageSize::A4, false, 3},
                              PageCase{"A4 landscape", QPageSize::A4, true, 3},
                              PageCase{"A4 portrait at 200 %", QPageSize::A4, false, 5}}) {
        SCOPED_TRACE(c.name);
        world.UsePdfPrinter(c.paper, c.landscape);
        world.View().SetZoom(c.zoomStep);
        TempFolder files;
        const std::string pdf = files.File("page.pdf");
        PdfFileAnswer answer(pdf);
        ASSERT_TRUE(world.Execute(kPrintMap));
        // The map inside the page's labels and caption, 17 mm in from its edges.
        const QRect inside = world.MapPrinter().GetMarginRect().adjusted(400, 400, -400, -400);
        const QImage map = RenderPageRegion(files, pdf, 600, inside);
        ASSERT_EQ(map.size(), inside.size());
        // A mark is 40 m across: 0.8 mm on paper at 1:50,000, about 19 pixels at 600 dpi; 38 at 200 %.
        const double markMetres = kMarkPixels * series.segmentMetres / 400.0;
        const double denominator = series.scale / CBaseQuillonViewPort::GetZoomFactor(c.zoomStep);
        const int mark = static_cast<int>(std::ceil(markMetres / denominator * 1000 * kDotsPerMillimetre));
        EXPECT_GE(LongestDarkRun(map, Qt::Horizontal), mark - 2) << "the marks are there";
        EXPECT_LE(LongestDarkRun(map, Qt::Horizontal), mark + 3);
        EXPECT_LE(LongestDarkRun(map, Qt::Vertical), mark + 3);
    }
}

} // namespace

} // namespace print_map_test
