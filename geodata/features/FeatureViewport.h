// What user features ask of the viewport they are measured and drawn for:
// its scales, ground/pixel conversions, zoom, series, detail level, mode and
// options. The viewports of the rendering layer implement it.
#pragma once

#include "geodata/geometry/Geometry.h"

#include <QPoint>
#include <QRect>

class CQuillonOptions;

namespace tarnwick {

class IFeatureViewport {
public:
    virtual ~IFeatureViewport() = default;

    // Pixels per ground metre along eastings (x) and northings (y).
    virtual double GetXScale() const = 0;
    virtual double GetYScale() const = 0;
    // The factor of the current zoom level (1 at 100 %).
    virtual double GetZoomFactor() const = 0;
    // The scale denominator of the series drawn (50000 for 1:50 000).
    virtual int GetSeriesScale() const = 0;
    // The series is packed into one file (the series the vector viewport draws).
    virtual bool IsSeriesPacked() const = 0;
    // 0 (least detail) .. 4 (most).
    virtual int GetDetailLevel() const = 0;
    // Drawing onto a printer page.
    virtual bool IsPrinting() const = 0;
    // The program options; null before the owner has set them.
    virtual const CQuillonOptions* GetOptions() const = 0;
    // The client or page rectangle the viewport fills, in pixels.
    virtual QRect GetViewRect() const = 0;
    // Ground metres of the series' grid to pixels and back (y grows downwards).
    virtual QPoint GroundToScreen(int north, int east) const = 0;
    virtual CGroundPoint ScreenToGround(int x, int y) const = 0;
};

} // namespace tarnwick
