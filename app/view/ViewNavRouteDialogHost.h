// The map view answering the navigation route window: a stored waypoint's
// point dialog, redraws, and the route's edit stored in one operation.
#pragma once

#include "editing/NavRouteDialogHost.h"

class CQuillonView;

namespace tarnwick {

class ViewNavRouteDialogHost : public INavRouteDialogHost {
public:
    explicit ViewNavRouteDialogHost(CQuillonView& view) : m_view(view) {}

    bool EditStoredWaypoint(CUserFeature* waypoint, QWidget* parent) override;
    void RedrawFeature(CUserFeature* feature) override;
    bool SaveRouteEdit(CUserFeature* route, const std::function<void()>& write) override;

private:
    CQuillonView& m_view;
};

} // namespace tarnwick
