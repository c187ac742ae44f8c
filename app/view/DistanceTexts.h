// What the distance display over the map says: the length drawn or measured,
// and while a straight line is drawn its leg and true bearing, in the units
// the options choose.
#pragma once

#include "foundation/StringX.h"

namespace tarnwick {

// What the view last handed the distance display: the path length, and the
// leg and its bearing while a straight line is drawn.
struct DistanceFigures {
    bool shown = false;
    double total = 0.0;
    bool legShown = false;
    double leg = 0.0;
    double bearing = 0.0;
};

// "Tot %5.2f km" (units 0), "nm" (1) or "mi" (2) of the metres; empty for other units.
CStringX FormatTotalDistance(double metres, int units);
// "Leg %5.2f km" and the same units.
CStringX FormatLegDistance(double metres, int units);
// The total, the leg and "Bearing(true) %5.1f°", joined by "; ".
CStringX FormatLegAndBearing(double total, double leg, double bearing, int units);
// The live speed: "%5.1f km/h" of the km/h (units 0), "kt" (1) or "mph" (2)
// of it converted; empty for other units.
CStringX FormatSpeed(double kilometresPerHour, int units);
// The text for the figures: the total alone, or with leg and bearing.
CStringX FormatDistanceFigures(const DistanceFigures& figures, int units);

} // namespace tarnwick
