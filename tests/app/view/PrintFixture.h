// The world of the printing tests: raster series whose white segments carry a
// dark square mark on every grid point (1:50,000: 400 pixels for 1,000 m,
// grid 1,000 m; 1:250,000: 400 pixels for 5,000 m, grid 10,000 m), a packed
// vector series marked as the 1:50,000 one, a legend series of grey
// segments, "Sheets.dat" naming their sheets, the program started on them,
// and the pages it prints read back from the PDF.
#pragma once

#include "ViewFixture.h"

#include "support/FakePrinterSystem.h"
#include "support/TempFolder.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <string>

inline constexpr int kMarksNorth = 5500000;
inline constexpr int kMarksEast = 1700000;
class CAltPrintPreviewDialog;

// Segments of each marked series: 24 × 24.
inline constexpr int kMarksSegments = 24;
// A mark is 16 segment pixels square: 40 m at 1:50,000, 200 m at 1:250,000.
inline constexpr int kMarkPixels = 16;

struct MarkedSeries {
    const char* name;
    const char* id;
    int scale;
    int segmentMetres;
    int grid;
    CGroundPoint centre; // where the tests look at it
    bool packed = false; // vector segments in one file; its marks are dark grey areas
};
const MarkedSeries& Marks50k();
const MarkedSeries& Marks250k();
const MarkedSeries& MarksVector();

inline constexpr const char* kLegendName = "Marks legend";
inline constexpr const char* kLegendDisplayName = "Key to the marks";
// The legend series: two grey segments of 400 pixels, one above the other,
// the upper with a black square of twice this half side in its middle.
inline constexpr int kLegendKeyHalf = 50;
inline constexpr const char* kAttribution = "Marks attribution";

// The print world's tables: the marked series (the one given first) with
// their sheets, and the legend series that the 1:50,000 one names.
ViewWorld::Tables PrintTables(const MarkedSeries& first);
// The rest of the print world's program, before it starts: the legend
// series' segments in its program folder (unless told) and the marked maps
// as the machine's maps.
void AddPrintMaps(const ViewWorld& world, bool withLegend = true);

class PrintWorld {
public:
    // The program on the marked series, the one given first in its list (so
    // shown at start), centred on its centre; the legend series exists unless told.
    explicit PrintWorld(const MarkedSeries& first, bool withLegend = true);
    ~PrintWorld();

    CQuillonView& View() { return m_world.View(); }
    CMainFrame& Frame() { return m_world.Frame(); }
    ViewWorld& World() { return m_world; }
    CPrinter& MapPrinter() { return View().GetMapPrinter(); }
    // Runs a command of the table as the menus do; false when it is disabled.
    bool Execute(int command);

    // The map printer as "PDF file" with 10 mm margins on the paper, at 600 dpi.
    void UsePdfPrinter(QPageSize::PageSizeId paper, bool landscape);
    // The file the next printout on "PDF file" goes to.
    std::string PdfPath() const { return m_files.File("page.pdf"); }

private:
    ViewWorld m_world;
    TempFolder m_files;
};

// The printer as "PDF file" with 10 mm margins on the paper, at 600 dpi.
void UsePdfPrinter(CPrinter& printer, QPageSize::PageSizeId paper, bool landscape);

// The page navigator's planned page on its small map, in its window.
QRect PlannedPageRect(CAltPrintPreviewDialog& navigator, int page);
// The item of the navigator's context menu at the point chosen, as a right-click there offers it.
void ChooseInNavigatorMenu(CAltPrintPreviewDialog& navigator, QPoint at, const QString& item);

// A region of a printed page at 600 dpi and the centroid of its dark pixels
// (page pixels); none when the region holds no dark pixel.
std::optional<QPointF> DarkCentroid(const TempFolder& folder, const std::string& pdf, QPoint around, int reach);
// The centroid of the image's dark pixels within the region (image pixels); none without any.
std::optional<QPointF> DarkCentroidIn(const QImage& image, const QRect& region);
