#include "app/view/UnplacedCandidates.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"

namespace tarnwick {
namespace {

CUserFeature* FeatureAt(CDatabaseObjectCollection& collection, int position)
{
    return dynamic_cast<CUserFeature*>(collection.GetAt(position));
}

// The waypoints without a position leave the route; how many left.
int64_t LeaveOutUnplacedWaypoints(CUserFeature& route)
{
    CDatabaseObjectCollection* waypoints = route.FindChildren();
    if (!waypoints)
        return 0;
    int64_t leftOut = 0;
    for (int position = waypoints->GetCount() - 1; position >= 0; --position) {
        CUserFeature* waypoint = FeatureAt(*waypoints, position);
        if (waypoint && waypoint->IsRootUnplaced()) {
            waypoints->RemoveAt(position);
            ++leftOut;
        }
    }
    if (leftOut > 0)
        route.RebuildNavRoutePath();
    return leftOut;
}

// A feature's points without a position leave it; false when it is left
// with nothing to offer.
bool KeepPlacedPoints(CUserFeature& feature, int64_t& leftOut)
{
    const bool route = feature.GetType() == uftNavigationRoute;
    if (!route && !feature.IsTrackOrRoute()) {
        if (!feature.IsRootUnplaced())
            return true;
        ++leftOut;
        return false;
    }
    leftOut += route ? LeaveOutUnplacedWaypoints(feature) : feature.GetUnplacedPathPoints();
    // A navigation route's path is its waypoints'.
    const CGeoPath& path = feature.GetPath();
    if (path.IsEmpty())
        return false;
    if (feature.IsRootUnplaced())
        feature.SetRoot(path.GetAt(0));
    return true;
}

} // namespace

int64_t LeaveOutUnplaced(CDatabaseObjectCollection& candidates)
{
    int64_t leftOut = 0;
    for (int position = candidates.GetCount() - 1; position >= 0; --position) {
        CUserFeature* feature = FeatureAt(candidates, position);
        if (!feature)
            continue;
        if (!KeepPlacedPoints(*feature, leftOut)) {
            candidates.RemoveAt(position);
            continue;
        }
        feature->ForgetUnplaced();
    }
    return leftOut;
}

} // namespace tarnwick
