// The window a viewport draws into, as the viewport sees it: the area waiting
// to be painted, the pixels already shown, and the wait cursor. Page
// viewports have none.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

namespace tarnwick {

class IViewWindow {
public:
    virtual ~IViewWindow() = default;

    // The client area in pixels.
    virtual QRect GetClientRect() const = 0;
    // Adds the region to the area the next paint draws (nothing is erased).
    virtual void Invalidate(const QRegion& region) = 0;
    // Moves the shown pixels by (dx, dy) within the client area, the area
    // waiting for paint with them, and returns the part of the client area
    // they uncovered.
    virtual QRegion ScrollPixels(int dx, int dy) = 0;
    // Puts white into the region now; validate takes it out of the area
    // waiting for paint, otherwise it is added to that area.
    virtual void FillWhite(const QRegion& region, bool validate) = 0;
    // Puts the source's pixels into the region now, the source's (0, 0) at
    // sourceOrigin of the client area; validate as for FillWhite.
    virtual void PutPixels(const QImage& source, QPoint sourceOrigin, const QRegion& region, bool validate) = 0;
    // The wait cursor, shown from the first Begin to the matching End.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};

} // namespace tarnwick
