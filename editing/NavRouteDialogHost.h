// What the navigation route window asks of the map view beyond the common
// dialog host: a stored waypoint edited in its own point dialog (its own
// operation and undo step), a feature redrawn, and the route's edit stored
// as one operation with one undo step.
#pragma once

#include <functional>

class CUserFeature;
class QWidget;

namespace tarnwick {

class INavRouteDialogHost {
public:
    virtual ~INavRouteDialogHost() = default;

    // The point dialog over the stored waypoint, stored after OK with its own
    // step; true when it was stored.
    virtual bool EditStoredWaypoint(CUserFeature* waypoint, QWidget* parent) = 0;
    virtual void RedrawFeature(CUserFeature* feature) = 0;
    // One operation: an edit step holding the route as it is, then the
    // writes, then the route stored. True when stored; a failure leaves the
    // route, its points and the stacks as stored.
    virtual bool SaveRouteEdit(CUserFeature* route, const std::function<void()>& write) = 0;
};

} // namespace tarnwick
