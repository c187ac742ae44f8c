/*
 * Gives the navigation route window a stored waypoint's point dialog and redraws from the map
 * view. It also saves a route edit under one feature operation with an undo step, restored from a
 * copy when the operation fails.
 */
#include "app/view/ViewNavRouteDialogHost.h"

#include "app/undo/FeatureOperationScope.h"
#include "app/view/QuillonView.h"
#include "editing/UndoItem.h"
#include "editing/UserFeaturePropertiesDialog.h"
#include "geodata/features/UserFeature.h"

namespace tarnwick {

bool ViewNavRouteDialogHost::EditStoredWaypoint(CUserFeature* waypoint, QWidget* parent)
{
    CUserFeaturePropertiesDialog dialog(parent);
    return m_view.EditFeatureProperties(dialog, waypoint);
}

void ViewNavRouteDialogHost::RedrawFeature(CUserFeature* feature)
{
    m_view.RedrawFeature(feature);
}

bool ViewNavRouteDialogHost::SaveRouteEdit(CUserFeature* route, const std::function<void()>& write)
{
    if (!route)
        return false;
    // The route as it is: its waypoints by id where they have one.
    const std::unique_ptr<CUserFeature> before = CUndoItem::MakeCopy(*route);
    bool stored;
    {
        FeatureOperationScope scope(m_view);
        // Without an undo step the edit still runs and is saved; only the undo copy is skipped.
        if (CUndoItem* step = m_view.PushUndoForFeature(route, ukEdit))
            step->AddChangedCopy(CUndoItem::MakeCopy(*before));
        write();
        m_view.SaveFeature(route);
        stored = scope.End();
    }
    // A false from End puts the in-memory route back from the copy taken before write ran.
    if (!stored)
        m_view.RestoreNavRoute(route, *before);
    return stored;
}

} // namespace tarnwick
