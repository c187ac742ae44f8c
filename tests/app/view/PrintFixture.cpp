/*
 * Builds the world of the printing tests and the helpers that measure what it prints. The marked
 * series are written once per process into a shared temporary folder, as JPEG segment folders or,
 * for the packed series, one sqlite file of vector segments. PrintWorld builds the view world from
 * PrintTables, writes the maps and legend through AddPrintMaps, then starts the program and
 * centres the view, in that order. The remaining helpers set a printer to "PDF file", drive the
 * page navigator, and find dark marks on rendered pages by their darkness-weighted centroid.
 */
#include "PrintFixture.h"

#include "app/commands/CommandRouter.h"
#include "platform/SettingsStore.h"
#include "support/ImageJpeg.h"
#include "support/PackedSeriesWriter.h"
#include "support/PdfPages.h"
#include "support/SeriesFolderWriter.h"
#include "support/SheetsTableWriter.h"
#include "support/VectorSegmentWriter.h"
#include "tools/print/AltPrintPreviewDialog.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace {

SeriesRow MarkedRow(const MarkedSeries& marks)
{
    SeriesRow row;
    row.sSeriesName = marks.name;
    row.sSeriesID = marks.id;
    // A packed series is one file named after its id; a raster series is a folder named after its
    // id.
    row.sSeriesPath = marks.packed ? std::string(marks.id) + ".sqlite" : marks.id;
    row.bDigital = marks.packed;
    row.sClass = "Marks";
    row.sSeriesDisplayName = std::string(marks.name) + " map";
    row.sCopyright = kAttribution;
    row.sProjection = "NZTM";
    row.fScale = marks.scale;
    // Metres per pixel: 1000 / 400 = 2.5 at 1:50,000 and 5000 / 400 = 12.5 at 1:250,000.
    row.fResolution = marks.segmentMetres / 400.0;
    row.fPixelsPerSegment = 400;
    row.fNorthOrigin = kMarksNorth;
    row.fEastOrigin = kMarksEast;
    row.iMinScale = 33;
    row.iMaxScale = 400;
    row.iGridSpacing = marks.grid;
    return row;
}

// The legend series has 2.5 m pixels and origin coordinates of its own, separate from the marks'
// origin; its path matches the folder AddPrintMaps writes.
SeriesRow LegendRow()
{
    SeriesRow row;
    row.sSeriesName = kLegendName;
    row.sSeriesDisplayName = kLegendDisplayName;
    row.sSeriesID = "Legend";
    row.sSeriesPath = "Legends/Marks";
    row.sProjection = "NZTM";
    row.fScale = 50000;
    row.fResolution = 2.5;
    row.fPixelsPerSegment = 400;
    row.fNorthOrigin = 7000000;
    row.fEastOrigin = 3000000;
    return row;
}

// The legend's first segment: grey with a black key square in its middle.
QImage LegendKeySegment()
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    QPainter painter(&image);
    painter.fillRect(QRect(200 - kLegendKeyHalf, 200 - kLegendKeyHalf, 2 * kLegendKeyHalf, 2 * kLegendKeyHalf),
                     Qt::black);
    return image;
}

// A white segment with the quarters of the marks on those of its corners that are grid points.
std::string MarkedSegment(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    // Each mark is centred on a corner, and the image clips it, so every marked corner gets an 8
    // by 8 pixel quarter of the 16 pixel mark.
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int half = kMarkPixels / 2;
    const std::pair<bool, QPoint> corners[] = {
        {topLeft, {0, 0}}, {topRight, {400, 0}}, {bottomLeft, {0, 400}}, {bottomRight, {400, 400}}};
    for (const auto& [marked, at] : corners)
        if (marked)
            painter.fillRect(QRect(at.x() - half, at.y() - half, kMarkPixels, kMarkPixels), Qt::black);
    painter.end();
    return EncodeJpeg(image, 95);
}

// A mark as a vector feature: a dark grey area (code 302) square around the
// grid point, given to each segment the point is a corner of, which draws its part.
VectorFeatureSpec VectorMark(int32_t id, int north, int east, int half)
{
    VectorFeatureSpec mark;
    mark.id = id;
    mark.code = 302;
    // One closed ring: it starts at the north-west corner, runs clockwise, and repeats its first
    // vertex to close.
    mark.parts.push_back({{{east - half, north + half},
                           {east + half, north + half},
                           {east + half, north - half},
                           {east - half, north - half},
                           {east - half, north + half}}});
    return mark;
}

void WritePackedMarkedSeries(const fs::path& maps, const MarkedSeries& marks)
{
    PackedSeriesWriter writer((maps / (std::string(marks.id) + ".sqlite")).string());
    writer.Begin();
    // Segments per grid spacing; 1000 / 1000 = 1 for the vector series, so every corner is a grid
    // point.
    const int step = marks.grid / marks.segmentMetres;
    // The mark's half side in metres: 16 / 2 * 1000 / 400 = 20, so the square is 40 m across, like
    // the raster mark.
    const int half = kMarkPixels / 2 * marks.segmentMetres / 400;
    for (int row = 0; row < kMarksSegments; ++row)
        for (int column = 0; column < kMarksSegments; ++column) {
            std::vector<VectorFeatureSpec> features;
            for (int r : {row, row + 1})
                for (int c : {column, column + 1})
                    if (r % step == 0 && c % step == 0)
                        features.push_back(VectorMark(r * (kMarksSegments + 1) + c + 1,
                                                      kMarksNorth - r * marks.segmentMetres,
                                                      kMarksEast + c * marks.segmentMetres, half));
            // Segments are placed by pixel offsets, 400 per row and per column.
            writer.Add(row * 400, column * 400, VectorSegmentFileBytes(VectorBodyBytes(features, 1)));
        }
    // Every Add falls between Begin and Commit.
    writer.Commit();
}

void WriteMarkedSeries(const fs::path& maps, const MarkedSeries& marks)
{
    if (marks.packed) {
        WritePackedMarkedSeries(maps, marks);
        return;
    }
    const SeriesFolderWriter writer(maps / marks.id, ".jpg");
    // The origin lies on the grid; a corner is a grid point when its offset is a whole number of spacings.
    const int step = marks.grid / marks.segmentMetres;
    std::map<int, std::string> patterns;
    for (int row = 0; row < kMarksSegments; ++row)
        for (int column = 0; column < kMarksSegments; ++column) {
            const auto onGrid = [&](int r, int c) { return r % step == 0 && c % step == 0; };
            const bool tl = onGrid(row, column), tr = onGrid(row, column + 1);
            const bool bl = onGrid(row + 1, column), br = onGrid(row + 1, column + 1);
            // The four corner flags form a 4-bit key, so at most 16 distinct segments are ever
            // encoded. Example at step 2, row 0, column 1: only the top-right corner (0, 2) is on
            // the grid, so the key is 2.
            const int key = tl | tr << 1 | bl << 2 | br << 3;
            if (!patterns.count(key))
                patterns[key] = MarkedSegment(tl, tr, bl, br);
            writer.Add(row * 400, column * 400, patterns[key]);
        }
}

// The folder and its flag are function statics, so the three series are written only on the first
// call and reused by every later PrintWorld.
std::string PrintMapsFolder()
{
    static TempFolder maps;
    static bool made = false;
    if (!made) {
        WriteMarkedSeries(maps.Path(), Marks50k());
        WriteMarkedSeries(maps.Path(), Marks250k());
        WriteMarkedSeries(maps.Path(), MarksVector());
        made = true;
    }
    return maps.Path().string();
}

} // namespace

const MarkedSeries& Marks50k()
{
    // Each centre lies 12 segments south and east of the origin: 12 × 1000 = 12000 m, the middle
    // of the 24 by 24 segments.
    static const MarkedSeries marks{"Marks 50k", "M50", 50000, 1000, 1000, {kMarksNorth - 12000, kMarksEast + 12000}};
    return marks;
}

const MarkedSeries& Marks250k()
{
    static const MarkedSeries marks{"Marks 250k", "M250", 250000, 5000, 10000,
                                    {kMarksNorth - 60000, kMarksEast + 60000}};
    return marks;
}

const MarkedSeries& MarksVector()
{
    static const MarkedSeries marks{"Marks vector", "M50V", 50000, 1000, 1000,
                                    {kMarksNorth - 12000, kMarksEast + 12000}, true};
    return marks;
}

ViewWorld::Tables PrintTables(const MarkedSeries& first)
{
    ViewWorld::Tables tables;
    // The comparison is by address, which works because each accessor returns the same static
    // object. Any first series other than Marks50k, the vector one included, is paired with
    // Marks50k.
    const MarkedSeries& second = &first == &Marks50k() ? Marks250k() : Marks50k();
    SeriesRow firstRow = MarkedRow(first);
    SeriesRow secondRow = MarkedRow(second);
    for (SeriesRow* row : {&firstRow, &secondRow})
        if (row->sSeriesName == Marks50k().name)
            row->sLegend = kLegendName;
    tables.series = {firstRow, secondRow, LegendRow()};
    // Each sheet spans its series' whole extent: 24 × 1000 = 24000 m and 24 × 5000 = 120000 m from
    // the marks' origin.
    tables.sheetsBytes = SheetsTableBytes({
        {kMarksEast, kMarksNorth - 24000, kMarksEast + 24000, kMarksNorth, "M50", "BQ31", "Tararua", "2", "2009"},
        {kMarksEast, kMarksNorth - 120000, kMarksEast + 120000, kMarksNorth, "M250", "Z9", "Ranges", "1", "1999"},
    });
    return tables;
}

void AddPrintMaps(const ViewWorld& world, bool withLegend)
{
    // Machine-scope AutoLoadPath points the program at the shared maps folder, and it must be set
    // before the program starts.
    tarnwick::WriteSettingsText("AutoLoadPath", PrintMapsFolder(), "Machine");
    if (withLegend) {
        const SeriesFolderWriter legend(fs::path(world.ProgramFolder()) / "Legends" / "Marks", ".jpg");
        legend.Add(0, 0, EncodeJpeg(LegendKeySegment(), 95));
        // The second segment sits at row offset 400, below the key segment.
        legend.Add(400, 0, MakeFlatJpeg(400, 400, QColor(90, 90, 90)));
    }
}

// The tables go in at construction. The maps and legend are written before Start, so the program
// finds them when it starts.
PrintWorld::PrintWorld(const MarkedSeries& first, bool withLegend) : m_world(PrintTables(first))
{
    AddPrintMaps(m_world, withLegend);
    m_world.Start();
    View().GoToPosition(first.centre.north, first.centre.east, true);
}

PrintWorld::~PrintWorld() = default;

bool PrintWorld::Execute(int command)
{
    return Frame().GetRouter()->Execute(command);
}

void PrintWorld::UsePdfPrinter(QPageSize::PageSizeId paper, bool landscape)
{
    ::UsePdfPrinter(MapPrinter(), paper, landscape);
}

QRect PlannedPageRect(CAltPrintPreviewDialog& navigator, int page)
{
    // The screen rectangle is normalized, so it has positive width and height whatever order of
    // edges the ground-to-screen conversion yields.
    return navigator.PageScreenRect(navigator.GetPlannedPages().GetAt(page)->GetRect()).normalized();
}

void ChooseInNavigatorMenu(CAltPrintPreviewDialog& navigator, QPoint at, const QString& item)
{
    // The menu is built without being shown, and the first action whose text matches is triggered.
    // When none matches, a non-fatal gtest failure is recorded and the test goes on.
    std::unique_ptr<QMenu> menu = navigator.MakeContextMenu(at);
    for (QAction* action : menu->actions())
        if (action->text() == item) {
            action->trigger();
            return;
        }
    ADD_FAILURE() << "no item " << item.toStdString();
}

void UsePdfPrinter(CPrinter& printer, QPageSize::PageSizeId paper, bool landscape)
{
    printer.SetPrinterName("PDF file");
    printer.SetFaceName("DejaVu Sans");
    printer.m_leftMargin = printer.m_rightMargin = printer.m_topMargin = printer.m_bottomMargin = 100;
    printer.m_fontHeight = 10;
    printer.m_landscape = landscape;
    PrinterDriverSettings driver;
    driver.pageSizeId = paper;
    driver.resolution = 600;
    printer.SetDevMode(&driver);
}

std::optional<QPointF> DarkCentroidIn(const QImage& image, const QRect& region)
{
    double sx = 0, sy = 0, weight = 0;
    // The region is clipped to the image; an empty clip leaves the weight at zero, which gives
    // nullopt.
    const QRect area = region.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int dark = 255 - qGray(image.pixel(x, y));
            // Only pixels whose grey is below 127 count, each weighted by its darkness. Example:
            // grey 0 at x = 10 and grey 100 at x = 20 give (10·255 + 20·155) / 410 ≈ 13.78.
            if (dark > 128) {
                sx += x * dark;
                sy += y * dark;
                weight += dark;
            }
        }
    if (weight == 0)
        return std::nullopt;
    return QPointF(sx / weight, sy / weight);
}

std::optional<QPointF> DarkCentroid(const TempFolder& folder, const std::string& pdf, QPoint around, int reach)
{
    // A square of side 2 × reach around the point. Example: around (1000, 2000) with reach 40
    // gives (960, 1960) and 80 by 80.
    const QRect region(around.x() - reach, around.y() - reach, 2 * reach, 2 * reach);
    const QImage image = RenderPageRegion(folder, pdf, 600, region);
    const std::optional<QPointF> centroid = DarkCentroidIn(image, image.rect());
    if (!centroid)
        return std::nullopt;
    // The centroid is shifted from image pixels back into page pixels; in the example, an image
    // centroid of (40, 40) becomes (1000, 2000).
    return *centroid + QPointF(region.topLeft());
}
