// The geometry of printed map pages, shared by the map page, its 3D form and
// the legend: where the page lies on the printer's paper, the metres a device
// pixel covers at the scale shown on screen, the ground the page shows (its
// corner on the series' grid) and its caption.
#pragma once

#include "foundation/StringX.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"

#include <QPainter>
#include <QRect>

#include <functional>
#include <optional>

class CBaseQuillonViewPort;
class CPrinter;

namespace tarnwick {

// What a page needs of its printer.
struct PrinterPageMetrics {
    // Inside the margins, in the printable area's device pixels.
    QRect pageRect;
    double pxX = 0.0; // device pixels per 0.1 mm
    double pxY = 0.0;
    int printableWidth = 0;
    int printableHeight = 0;
    int leftMargin = 0; // 0.1 mm
    int rightMargin = 0;
    int topMargin = 0;
    int bottomMargin = 0;
    int fontHeight = 0; // points

    static PrinterPageMetrics Of(const CPrinter& printer);
};

// What a map page shows: the series' scale and grid, the zoom factor shown on
// screen and the ground point the page is centred on.
struct MapPageRequest {
    int seriesScale = 0;
    double zoomFactor = 1.0;
    int gridX = 0; // metres; 0: no grid to align to
    int gridY = 0;
    bool alignOnGrid = true;
    CGroundPoint centre;
    CStringX attribution;
};

struct MapPage {
    QRect pageRect;
    double mx = 0.0; // metres per device pixel
    double my = 0.0;
    int groundWidth = 0; // metres
    int groundHeight = 0;
    // The page's ground, its top-left corner where the viewport's top-left goes.
    CMapRect ground;
    CStringX caption;
    // The caption's text height as a share of the printable height.
    double captionHeight = 0.0;
};

// Whether a page of that ground size is put with its corner on a grid of
// that spacing (metres; a y spacing of 0 aligns only the left edge): only
// where the spacing is at most half the page's width and height, so that the
// page moves by at most a quarter of its size and the point it was centred on
// stays well inside it.
bool PageAlignsOnGrid(int gridX, int gridY, int groundWidth, int groundHeight);

// The page, or none when the printer has no resolution or its margins leave
// no room. The sheet description is asked for at the page's south-west corner.
std::optional<MapPage> ComputeMapPage(const PrinterPageMetrics& printer, const MapPageRequest& request,
                                      const std::function<CStringX(int north, int east)>& sheetDescription);

// Sets a page viewport up to print the page on the printer: print mode
// without a segment cache, the page rectangle, the page's scales and corner,
// its caption and the caption's text height. Options, detail level, zoom
// percentage and user features are the caller's, as the screen has them.
void SetUpPageViewport(CBaseQuillonViewPort& viewport, const MapPage& page, CPrinter& printer);
// A painter on an image that draws a page as the printer would: viewports
// drawing through it are in print mode, exact tiles and all.
class PageImagePainter : public QPainter {
public:
    explicit PageImagePainter(QImage* image);
    ~PageImagePainter();
    PageImagePainter(const PageImagePainter&) = delete;
    PageImagePainter& operator=(const PageImagePainter&) = delete;
};

// True for a printer's painter and for a PageImagePainter: what viewports
// draw through it is a printout, not the screen.
bool PaintsPrintout(QPainter* painter);

// Draws the page's map into the painter's clip box and, unless the printout
// was cancelled meanwhile, its grid labels and caption block; false when
// cancelled. Without an abort check a printer's aborted flag is the one.
// Previews paint through here too, on a viewport in preview mode.
bool DrawMapPage(CBaseQuillonViewPort& viewport, QPainter& painter, const std::function<bool()>& aborted = {});

// The legend's box, 128 wide to 235 high, as large as the margins allow:
// full height and centred across when the room is wider than that, else full
// width at the top; inside the margins. None when there is no room.
std::optional<QRect> ComputeLegendBox(const PrinterPageMetrics& printer);

} // namespace tarnwick
