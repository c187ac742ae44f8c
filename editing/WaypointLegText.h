// The texts of a waypoint list's leg columns: the grid length and true
// bearing from one waypoint's root to the next, in the options' distance units.
#pragma once

#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

namespace tarnwick {

struct LegTexts {
    CStringX length;
    CStringX bearing;
};

// Grid metres (whole-metre differences) and the grid bearing clockwise from
// grid north in degrees (0 for coincident points).
void GridLegLengthBearing(const CGeoPoint& from, const CGeoPoint& to, double& metres, double& bearing);
// "%5.2f km", "%5.2f nm" or "%5.2f mi" for units 0, 1, 2 (empty for others),
// and "%5.1f°" of the true bearing: the grid bearing turned by the grid
// convergence at the first root (0 for coincident roots).
LegTexts FormatLegTexts(const CGeoPoint& from, const CGeoPoint& to, int distanceUnits);

} // namespace tarnwick
