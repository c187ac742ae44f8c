// Viewports made after a page viewport for the windows that show the page:
// the same series, kind, options and user features, showing the same ground
// in a rectangle of their own.
#pragma once

#include <QRect>

#include <memory>

class CBaseQuillonViewPort;

namespace tarnwick {

class IViewWindow;

// A viewport of the source's kind (vector for a packed series, else raster)
// on its series and the window (none for a page), with its options,
// hidden-feature switch, detail level, zoom percentage, user features,
// printer, caption and caption height.
std::unique_ptr<CBaseQuillonViewPort> MakeViewportLike(const CBaseQuillonViewPort& source,
                                                       IViewWindow* window = nullptr);

// Shows the source's ground (its view rectangle's) in the rectangle, or in
// the largest part of it from its top-left corner that has the page's shape:
// the scales grow by the ratio of the sizes, the top-left corner is the source's.
void ShowSourceGround(CBaseQuillonViewPort& viewport, const CBaseQuillonViewPort& source, QRect rect);

} // namespace tarnwick
