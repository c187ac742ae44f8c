// A viewport for user-feature tests: fixed scales, a plain linear transform
// and settable series, zoom, detail level, mode and options.
#pragma once

#include "foundation/QuillonOptions.h"
#include "geodata/features/FeatureViewport.h"

#include <cmath>

class FakeFeatureViewport : public tarnwick::IFeatureViewport {
public:
    double xScale = 0.2;
    double yScale = 0.2;
    double zoomFactor = 1.0;
    int seriesScale = 50000;
    bool packed = false;
    int detailLevel = 2;
    bool printing = false;
    const CQuillonOptions* options = nullptr;
    QRect viewRect{0, 0, 800, 600};
    // Ground position of the view's top-left corner.
    double leftEasting = 0;
    double topNorthing = 0;

    double GetXScale() const override { return xScale; }
    double GetYScale() const override { return yScale; }
    double GetZoomFactor() const override { return zoomFactor; }
    int GetSeriesScale() const override { return seriesScale; }
    bool IsSeriesPacked() const override { return packed; }
    int GetDetailLevel() const override { return detailLevel; }
    bool IsPrinting() const override { return printing; }
    const CQuillonOptions* GetOptions() const override { return options; }
    QRect GetViewRect() const override { return viewRect; }
    QPoint GroundToScreen(int north, int east) const override
    {
        // With the defaults, east 1000 gives x = (1000 - 0) * 0.2 = 200, and north -500 gives y =
        // (0 - -500) * 0.2 = 100; the casts truncate toward zero.
        return QPoint(static_cast<int>((east - leftEasting) * xScale) + viewRect.left(),
                      static_cast<int>((topNorthing - north) * yScale) + viewRect.top());
    }
    CGroundPoint ScreenToGround(int x, int y) const override
    {
        // Inverts GroundToScreen by dividing by the scales, returning northing first, then
        // easting; both truncations mean a round trip can drift by a unit.
        return {static_cast<int32_t>(topNorthing - (y - viewRect.top()) / yScale),
                static_cast<int32_t>((x - viewRect.left()) / xScale + leftEasting)};
    }
};
