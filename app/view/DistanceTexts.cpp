/*
 * Scales metres to kilometres, multiplies by the chosen unit's factor per kilometre, and formats
 * label, figure and unit with one pattern. The bearing text is built by chaining the total and leg
 * texts.
 */
#include "app/view/DistanceTexts.h"

namespace tarnwick {
namespace {

struct Unit {
    double perKilometre;
    const char* name;
};

// "mi" for miles, never "m", which reads as metres.
constexpr Unit kUnits[] = {{1.0, "km"}, {0.5396, "nm"}, {0.6214, "mi"}};

// Example: 1500 m with units 2 gives 1.5 × 0.6214 = 0.9321, formatted "Tot  0.93 mi". Out-of-range
// units give an empty text.
CStringX Format(const char* label, double metres, int units)
{
    if (units < 0 || units >= static_cast<int>(std::size(kUnits)))
        return CStringX();
    const Unit& unit = kUnits[units];
    return CStringX::Formatted("%s %5.2f %s", label, metres / 1000.0 * unit.perKilometre, unit.name);
}

} // namespace

CStringX FormatTotalDistance(double metres, int units)
{
    return Format("Tot", metres, units);
}

CStringX FormatLegDistance(double metres, int units)
{
    return Format("Leg", metres, units);
}

CStringX FormatLegAndBearing(double total, double leg, double bearing, int units)
{
    return FormatTotalDistance(total, units) + "; " + FormatLegDistance(leg, units) + "; " +
           CStringX::Formatted("Bearing(true) %5.1f\xC2\xB0", bearing);
}

// This repeats kUnits' factors in its own switch, so a new unit needs adding in both places.
CStringX FormatSpeed(double kilometresPerHour, int units)
{
    switch (units) {
    case 0:
        return CStringX::Formatted("%5.1f km/h", kilometresPerHour);
    case 1:
        return CStringX::Formatted("%5.1f kt", kilometresPerHour * 0.5396);
    case 2:
        return CStringX::Formatted("%5.1f mph", kilometresPerHour * 0.6214);
    default:
        return CStringX();
    }
}

CStringX FormatDistanceFigures(const DistanceFigures& figures, int units)
{
    // Only legShown picks the form here; shown is not consulted.
    return figures.legShown ? FormatLegAndBearing(figures.total, figures.leg, figures.bearing, units)
                            : FormatTotalDistance(figures.total, units);
}

} // namespace tarnwick
