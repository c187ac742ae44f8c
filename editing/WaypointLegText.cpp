/*
 * Computes a leg's plane length and bearing from the grid differences of two points.
 * GridToTrueBearing turns the bearing to true, and both values are printed as fixed-width texts.
 */
#include "editing/WaypointLegText.h"

#include "geodata/coords/Projections.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace tarnwick {

namespace {

constexpr double kNauticalMilesPerKm = 0.5396;
constexpr double kStatuteMilesPerKm = 0.6214;

CStringX Printed(const char* format, double value)
{
    char text[64];
    // Output longer than the 64-character buffer is cut off by snprintf.
    std::snprintf(text, sizeof text, format, value);
    return CStringX(text);
}

} // namespace

void GridLegLengthBearing(const CGeoPoint& from, const CGeoPoint& to, double& metres, double& bearing)
{
    const double dN = static_cast<double>(to.north) - from.north;
    const double dE = static_cast<double>(to.east) - from.east;
    metres = std::sqrt(dN * dN + dE * dE);
    if (dN == 0 && dE == 0) {
        bearing = 0.0;
        return;
    }
    // The angle from grid east is folded into the quadrant of the differences and then turned into
    // a clockwise bearing from north. For dN 100, dE 100 the angle is 45, so the bearing is 45.
    // For dN 0, dE -10 the angle is 180, which gives -90 and then 270.
    double angle = dE == 0 ? std::numbers::pi / 2 : std::atan(std::fabs(dN / dE));
    if (dE < 0)
        angle = std::numbers::pi - angle;
    if (dN < 0)
        angle = -angle;
    bearing = 90.0 - angle * 180.0 / std::numbers::pi;
    if (bearing < 0)
        bearing += 360.0;
    if (bearing > 360)
        bearing -= 360.0;
}

LegTexts FormatLegTexts(const CGeoPoint& from, const CGeoPoint& to, int distanceUnits)
{
    double metres = 0;
    double bearing = 0;
    GridLegLengthBearing(from, to, metres, bearing);
    // Coincident points skip the conversion and keep a bearing of 0.
    if (metres > 0)
        bearing = GridToTrueBearing(bearing, from.east, from.north, from.gridKind);
    LegTexts texts;
    texts.bearing = Printed("%5.1f\xC2\xB0", bearing);
    switch (distanceUnits) {
    case 0:
        texts.length = Printed("%5.2f km", metres / 1000);
        break;
    case 1:
        texts.length = Printed("%5.2f nm", metres / 1000 * kNauticalMilesPerKm);
        break;
    case 2:
        // Statute miles read "mi": " m" would read as metres.
        texts.length = Printed("%5.2f mi", metres / 1000 * kStatuteMilesPerKm);
        break;
    default:
        break;
    }
    return texts;
}

} // namespace tarnwick
