// CDigitalMapPoint: one vertex of a vector map feature, in whole metres of the
// series' grid (x east, y north).
#pragma once

#include <cstdint>

class CDigitalMapPoint {
public:
    int32_t x = 0;
    int32_t y = 0;

    // Direction to other in radians from +x, counter-clockwise, in -pi..pi;
    // equal points give +pi/2.
    double AngleTo(const CDigitalMapPoint& other) const;

    bool operator==(const CDigitalMapPoint&) const = default;
};
