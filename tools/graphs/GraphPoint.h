// CGraphPoint: one point of a graph series and the track point it came from.
#pragma once

#include "geodata/geometry/GeoPoint.h"

class CGraphPoint {
public:
    double x = 0;
    double y = 0;
    CGeoPoint point;
};
