#include "editing/PointNearness.h"

#include "editing/ImportHost.h"
#include "editing/WaypointValues.h"
#include "geodata/features/UserFeature.h"

namespace tarnwick {

PointNearness NearnessOf(const CUserFeature& stored, const CUserFeature& point)
{
    const bool elsewhere = !IsSamePlace(stored.RootRef(), point.RootRef());
    return {elsewhere, !elsewhere && !HoldsSameValues(stored, point), stored.RootRef().SquaredChordTo(point.RootRef())};
}

} // namespace tarnwick
