/*
 * Turns printer metrics and a map request into a page: metres per device pixel, the ground
 * rectangle snapped to the grid or to whole metres, and the caption with its height.
 * SetUpPageViewport applies that page to a viewport, and DrawMapPage paints it. Live
 * PageImagePainter objects register by address in a mutex-guarded set, so PaintsPrintout treats
 * them like printer painters. ComputeLegendBox sizes a 128:235 box inside the margins from the
 * same metrics.
 */
#include "render/PrintPage.h"

#include "foundation/Printer.h"
#include "render/BaseQuillonViewPort.h"
#include "render/PainterClip.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>

namespace tarnwick {

namespace {

// Guards every insert, erase and lookup on the set of live PageImagePainter addresses.
std::mutex g_pagePaintersMutex;
std::set<const QPainter*> g_pagePainters;

// Rounds to the nearest multiple of the spacing as SnapToGrid does: + 0.5, truncated.
double Snapped(double value, int spacing)
{
    // Example: 1234 with spacing 1000 gives 1.234 + 0.5 = 1.734, truncated to 1, so 1000.
    // Truncation goes toward zero, so -1234 gives -0.734, truncated to 0, so 0.
    return static_cast<double>(TruncateToInt(value / spacing + 0.5)) * spacing;
}

int MarginPixels(int margin, double resolution)
{
    // The margin in 0.1 mm times device pixels per 0.1 mm, floored; for example 150 × 2.36 = 354.
    return TruncateToInt(std::floor(margin * resolution));
}

} // namespace

PrinterPageMetrics PrinterPageMetrics::Of(const CPrinter& printer)
{
    PrinterPageMetrics metrics;
    metrics.pageRect = printer.GetMarginRect();
    metrics.pxX = printer.GetHorizontalResolution();
    metrics.pxY = printer.GetVerticalResolution();
    metrics.printableWidth = printer.GetPrintableWidth();
    metrics.printableHeight = printer.GetPrintableHeight();
    metrics.leftMargin = printer.m_leftMargin;
    metrics.rightMargin = printer.m_rightMargin;
    metrics.topMargin = printer.m_topMargin;
    metrics.bottomMargin = printer.m_bottomMargin;
    metrics.fontHeight = printer.m_fontHeight;
    return metrics;
}

bool PageAlignsOnGrid(int gridX, int gridY, int groundWidth, int groundHeight)
{
    // gridY is not required to be positive, so a y spacing of 0 passes. The doubling is done in 64
    // bits so that a huge spacing cannot overflow. For example, a 1000 m grid passes for a 2000 m
    // page but not for a 1999 m one.
    return gridX > 0 && 2 * static_cast<int64_t>(gridX) <= groundWidth &&
           2 * static_cast<int64_t>(gridY) <= groundHeight;
}

std::optional<MapPage> ComputeMapPage(const PrinterPageMetrics& printer, const MapPageRequest& request,
                                      const std::function<CStringX(int north, int east)>& sheetDescription)
{
    // Rejecting these cases first keeps every later division by pxX, pxY, zoomFactor and
    // printableHeight away from zero.
    if (printer.pxX <= 0 || printer.pxY <= 0 || printer.pageRect.isEmpty() || printer.printableHeight <= 0 ||
        request.zoomFactor <= 0)
        return std::nullopt;
    MapPage page;
    page.pageRect = printer.pageRect;
    // The scale shown on screen: a device pixel covers what a screen pixel
    // would at the series' scale, divided by the zoom factor.
    page.mx = request.seriesScale / 10000.0 / request.zoomFactor / printer.pxX;
    // Example: scale 25000, zoom 1, pxX 2.36 gives 2.5 / 2.36 ≈ 1.059 metres per device pixel.
    page.my = request.seriesScale / 10000.0 / request.zoomFactor / printer.pxY;
    const double width = page.pageRect.width() * page.mx;
    const double height = page.pageRect.height() * page.my;
    // Only the stored sizes are rounded to whole metres; the unrounded width and height still
    // centre the page.
    page.groundWidth = TruncateToInt(std::floor(width + 0.5));
    page.groundHeight = TruncateToInt(std::floor(height + 0.5));

    // Centred on the centre, then the left and bottom edges on the grid, or on whole metres.
    double left = request.centre.east - width * 0.5;
    // This equals centre.north - height / 2, the bottom edge, with north growing upward.
    double bottom = request.centre.north + height * 0.5 - height;
    if (request.alignOnGrid && PageAlignsOnGrid(request.gridX, request.gridY, page.groundWidth, page.groundHeight)) {
        left = Snapped(left, request.gridX);
        bottom = request.gridY > 0 ? Snapped(bottom, request.gridY) : std::trunc(bottom);
    } else {
        left = std::trunc(left);
        bottom = std::trunc(bottom);
    }
    page.ground.left = TruncateToInt(left);
    page.ground.bottom = TruncateToInt(bottom);
    // Right and top come from the rounded sizes, so the ground spans exactly groundWidth by
    // groundHeight metres after snapping.
    page.ground.right = page.ground.left + page.groundWidth;
    page.ground.top = page.ground.bottom + page.groundHeight;

    char scale[32];
    // The 0.001 keeps a quotient such as 24999.9999 from truncating to 24999.
    std::snprintf(scale, sizeof scale, " Scale 1:%d", TruncateToInt(request.seriesScale / request.zoomFactor + 0.001));
    // The callback gets bottom as north and left as east, the south-west corner. Without a
    // callback the description is an empty string.
    CStringX description = sheetDescription ? sheetDescription(page.ground.bottom, page.ground.left) : CStringX();
    page.caption = description + scale + "\n[" + request.attribution + "]";
    // The printer's font height in inches over the printable height in inches.
    const double inches = printer.printableHeight / printer.pxY / 254.0;
    page.captionHeight = printer.fontHeight / 72.0 / inches;
    return page;
}

void SetUpPageViewport(CBaseQuillonViewPort& viewport, const MapPage& page, CPrinter& printer)
{
    viewport.SetPrinting(true);
    viewport.SetCaching(false);
    viewport.SetPrinter(&printer);
    viewport.SetViewRect(page.pageRect);
    // Passes the inverses of mx and my, which are device pixels per metre.
    viewport.SetScales(1 / page.mx, 1 / page.my);
    // Centred first, so that a viewport keeping state of its own follows; then exactly on the page's corner.
    const CGroundPoint centre = page.ground.GetCenter();
    viewport.SetCenter(centre.north, centre.east);
    viewport.SetTopLeft(page.ground.top, page.ground.left);
    viewport.SetCaption(page.caption);
    viewport.SetGridLabelHeight(page.captionHeight);
}

PageImagePainter::PageImagePainter(QImage* image) : QPainter(image)
{
    std::lock_guard lock(g_pagePaintersMutex);
    g_pagePainters.insert(this);
}

PageImagePainter::~PageImagePainter()
{
    std::lock_guard lock(g_pagePaintersMutex);
    g_pagePainters.erase(this);
}

bool PaintsPrintout(QPainter* painter)
{
    if (CPrinter::FromPainter(painter))
        return true;
    std::lock_guard lock(g_pagePaintersMutex);
    return g_pagePainters.count(painter) != 0;
}

bool DrawMapPage(CBaseQuillonViewPort& viewport, QPainter& painter, const std::function<bool()>& aborted)
{
    CPrinter* printer = CPrinter::FromPainter(&painter);
    // A given abort callback decides alone. Without one, the printer's aborted flag decides. With
    // neither, the drawing is never cancelled.
    const auto cancelled = [&] { return aborted ? aborted() : printer && printer->IsAborted(); };
    const QRect clip = ClipBox(VisibleRegion(painter));
    // Only the visible clip box is drawn, with its right and bottom edges just past its last
    // pixel.
    viewport.Draw(&painter, 0, clip.left(), clip.top(), RightEdge(clip), BottomEdge(clip));
    if (cancelled())
        return false;
    viewport.DrawGridLabels(&painter);
    // The printed-by block is told whether the painter draws a printout or the screen.
    viewport.DrawPrintedBy(&painter, PaintsPrintout(&painter));
    return true;
}

std::optional<QRect> ComputeLegendBox(const PrinterPageMetrics& printer)
{
    if (printer.pxX <= 0 || printer.pxY <= 0)
        return std::nullopt;
    // The room inside the margins, in device pixels, with each margin converted by its own axis's
    // resolution.
    const int freeWidth = printer.printableWidth - MarginPixels(printer.leftMargin, printer.pxX) -
                          MarginPixels(printer.rightMargin, printer.pxX);
    const int freeHeight = printer.printableHeight - MarginPixels(printer.topMargin, printer.pxY) -
                           MarginPixels(printer.bottomMargin, printer.pxY);
    if (freeWidth <= 0 || freeHeight <= 0)
        return std::nullopt;
    QRect box;
    // Example: free room 5000 by 6000 gives 6000 × 128 / 235 ≈ 3268 < 5000, so the box is 3268
    // wide at full height, starting at x = (5000 - 3268) / 2 = 866.
    if (freeWidth > freeHeight * 128.0 / 235.0) {
        const int width = TruncateToInt(freeHeight * 128.0 / 235.0);
        box = QRect((freeWidth - width) / 2, 0, width, freeHeight);
    } else {
        // Here freeWidth is at most freeHeight × 128 / 235, so the derived height never exceeds
        // the free height.
        box = QRect(0, 0, freeWidth, TruncateToInt(freeWidth * 235.0 / 128.0));
    }
    // Truncation can leave a zero width or height when the room is only a few pixels.
    if (box.isEmpty())
        return std::nullopt;
    // Inside the margins: from the page rectangle's corner, not the printable area's.
    return box.translated(printer.pageRect.topLeft());
}

} // namespace tarnwick
