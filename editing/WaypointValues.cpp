#include "editing/WaypointValues.h"

#include "geodata/features/UserFeature.h"

namespace tarnwick {

// A height of 0, symbol 0 and an empty comment are what a file that gives
// none leaves: they bring nothing.
bool BringsNothingNew(const CUserFeature& point, const CUserFeature& waypoint)
{
    const int32_t height = waypoint.RootRef().altitude;
    if (height != 0 && height != point.RootRef().altitude)
        return false;
    if (waypoint.GetSymbol() != 0 && waypoint.GetSymbol() != point.GetSymbol())
        return false;
    const CStringX comment = waypoint.GetDescription();
    return comment.IsEmpty() || comment == point.GetDescription();
}

bool HoldsSameValues(const CUserFeature& a, const CUserFeature& b)
{
    return a.RootRef().altitude == b.RootRef().altitude && a.GetSymbol() == b.GetSymbol() &&
           a.GetDescription() == b.GetDescription();
}

} // namespace tarnwick
