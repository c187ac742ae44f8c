/*
 * Builds viewports that copy a page viewport's series, kind and display settings, and lays a copy
 * out to show the page's ground inside another rectangle. MakeViewportLike picks the class and
 * copies the settings, but not the view rectangle, scales, centre or top-left. ShowSourceGround
 * supplies those afterwards: it fits the rectangle to the page's shape, scales, positions, and
 * then loads features.
 */
#include "tools/print/PageViewportCopy.h"

#include "geodata/series/SourceMap.h"
#include "render/QuillonViewPort.h"
#include "render/VectorMapViewPort.h"

namespace tarnwick {

std::unique_ptr<CBaseQuillonViewPort> MakeViewportLike(const CBaseQuillonViewPort& source, IViewWindow* window)
{
    CSourceMap* series = source.GetSourceMap();
    std::unique_ptr<CBaseQuillonViewPort> viewport;
    // A null series falls through to the raster viewport as well; only a non-null packed series
    // gets the vector one.
    if (series && series->bPacked)
        viewport = std::make_unique<CVectorMapViewPort>(series, window);
    else
        viewport = std::make_unique<CQuillonViewPort>(series, window);
    viewport->SetOptions(source.GetOptions());
    viewport->SetShowHidden(source.GetShowHidden());
    viewport->SetDetailLevel(source.GetDetailLevel());
    viewport->SetZoomPercent(source.GetZoomPercentShown());
    viewport->SetFeatureTable(source.GetFeatureTable());
    viewport->SetDocument(source.GetDocument());
    viewport->SetPrinter(source.GetPrinter());
    viewport->SetCaption(source.GetCaption());
    viewport->SetGridLabelHeight(source.GetGridLabelHeight());
    // Every copy has caching turned off, whatever the source's setting.
    viewport->SetCaching(false);
    return viewport;
}

void ShowSourceGround(CBaseQuillonViewPort& viewport, const CBaseQuillonViewPort& source, QRect rect)
{
    const QRect page = source.GetViewRect();
    // An empty page leaves the viewport as it was, which also keeps the divisions below away from
    // zero.
    if (page.width() <= 0 || page.height() <= 0)
        return;
    // One shape for both: a window that cannot take the page's height (a low
    // screen) shows the whole page narrower, never squashed.
    const int height = int(qint64(rect.width()) * page.height() / page.width());
    if (height <= rect.height())
        rect.setHeight(height);
    else
        rect.setWidth(int(qint64(rect.height()) * page.width() / page.height()));
    viewport.SetViewRect(rect);
    // Each scale is multiplied by the new size and then divided by the page's size, so the
    // 642-wide rectangle above takes 642/1000 of the source's x scale.
    viewport.SetScales(source.GetXScale() * rect.width() / page.width(),
                       source.GetYScale() * rect.height() / page.height());
    const CGroundPoint centre = source.GetCenter();
    viewport.SetCenter(centre.north, centre.east);
    viewport.SetTopLeft(source.GetTopNorthing(), source.GetLeftEasting());
    // Features load last, once rectangle, scales, centre and corner are all set.
    viewport.LoadVisibleFeatures();
}

} // namespace tarnwick
