// The latitudes and longitudes a ground rectangle of a grid covers, and
// whether two such boxes meet: how the user features in a view are found
// from the bounds the feature table holds.
#pragma once

#include "geodata/geometry/GeoPath.h"
#include "geodata/geometry/MapRect.h"

#include <optional>

namespace tarnwick {

// The box of latitudes and longitudes (semicircles) that the rectangle of the
// grid kind covers. Only the part of the rectangle inside the grid's extent
// counts, so a view reaching past the grid still has the box of what it
// shows of it; none when no part of the rectangle has a position. Longitudes
// are taken the shorter way round: a box across the 180th meridian has its
// west side at a larger value than its east side.
std::optional<CGeoPath::LatLonBounds> LatLonBoundsOfGridRect(const CMapRect& rect, int kind);

// Whether the boxes share a point, edges included, each side compared the
// shorter way round the globe.
bool LatLonBoundsMeet(const CGeoPath::LatLonBounds& a, const CGeoPath::LatLonBounds& b);

} // namespace tarnwick
