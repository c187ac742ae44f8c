// Paths of grid-only points, as damaged files and glitching receivers give
// them: positions that no grid box need hold, for the path geometry alone.
#pragma once

#include "geodata/coords/Projections.h"
#include "geodata/geometry/GeoPath.h"

#include <vector>

struct GridOffset {
    int east;
    int north;
    int altitude = 0;
    double time = 0;
};

// An NZTM path whose points hold exactly the given grid coordinates.
inline CGeoPath MakeRawPath(const std::vector<GridOffset>& points)
{
    CGeoPath path(csNZTM);
    for (const GridOffset& p : points) {
        CGeoPoint point;
        point.east = p.east;
        point.north = p.north;
        point.altitude = p.altitude;
        point.time = p.time;
        point.gridKind = csNZTM;
        path.GetPoints().push_back(point);
    }
    return path;
}
