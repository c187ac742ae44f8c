/*
 * Builds the sort key that ranks a stored point against an imported one: elsewhere or not, then
 * how the values compare, then squared chord distance. A point elsewhere gets Values::Same, so
 * distance alone ranks such points.
 */
#include "editing/PointNearness.h"

#include "editing/ImportHost.h"
#include "editing/WaypointValues.h"
#include "geodata/features/UserFeature.h"

namespace tarnwick {

namespace {

PointNearness::Values ValuesOf(const CUserFeature& stored, const CUserFeature& point)
{
    if (HoldsSameValues(stored, point))
        return PointNearness::Values::Same;
    return BringsNothingNew(stored, point) ? PointNearness::Values::HoldsWhatItBrings : PointNearness::Values::Other;
}

} // namespace

PointNearness NearnessOf(const CUserFeature& stored, const CUserFeature& point)
{
    const bool elsewhere = !IsSamePlace(stored.RootRef(), point.RootRef());
    return {elsewhere, elsewhere ? PointNearness::Values::Same : ValuesOf(stored, point),
            stored.RootRef().SquaredChordTo(point.RootRef())};
}

} // namespace tarnwick
