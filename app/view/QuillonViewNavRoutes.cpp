// Building navigation routes on the map: a route started from a point, from
// a new point or from a route already stored, then points added, existing
// points added and new points inserted into the nearest leg, each command in
// one operation; the distance display follows the route's length and last leg.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/UndoItem.h"
#include "foundation/CommandUpdate.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "platform/MessageBox.h"
#include "render/BaseQuillonViewPort.h"
#include "render/3d/3DQuillonViewPort.h"

#include <memory>

using tarnwick::CommandUpdate;
using tarnwick::FeatureOperationScope;

namespace {

// Each id is registered in RegisterNavRouteCommands with a handler and an update handler.
enum NavRouteCommand : int {
    kNavRouteFromPointCommand = 31838,
    kNewNavRouteCommand = 32008,
    kBuildNavRouteCommand = 217,
    kAddNewPointCommand = 219,
    kAddExistingPointCommand = 221,
    kInsertNewPointCommand = 32002,
    kStopBuildingCommand = 222,
};

// A new route starts this far north of its first point, so that its name
// does not cover the point's.
constexpr int kRouteRootOffsetMetres = 100;

// Gives 0 for a null route and for a route with no child collection; callers compare against 2,
// the fewest points a leg needs.
int ChildCount(const CUserFeature* route)
{
    const CDatabaseObjectCollection* children = route ? route->FindChildren() : nullptr;
    return children ? children->GetCount() : 0;
}

} // namespace

void CQuillonView::RegisterNavRouteCommands()
{
    // The update handlers only enable the items; each handler checks its own conditions again
    // before acting.
    auto ready = [this](CommandUpdate& update) { update.Enable(IsMapReady()); };
    auto free = [this](CommandUpdate& update) { update.Enable(IsFree()); };
    OnCommand(kNavRouteFromPointCommand, [this] { OnNavRouteFromPoint(); });
    OnUpdateCommand(kNavRouteFromPointCommand, ready);
    OnCommand(kNewNavRouteCommand, [this] { OnNewNavRoute(); });
    OnUpdateCommand(kNewNavRouteCommand, ready);
    OnCommand(kBuildNavRouteCommand, [this] { OnBuildNavRoute(); });
    OnUpdateCommand(kBuildNavRouteCommand, ready);
    OnCommand(kAddNewPointCommand, [this] { OnAddNewPointToNavRoute(); });
    OnUpdateCommand(kAddNewPointCommand, free);
    OnCommand(kAddExistingPointCommand, [this] { OnAddExistingPointToNavRoute(); });
    OnUpdateCommand(kAddExistingPointCommand,
                    [this](CommandUpdate& update) { update.Enable(IsFree() && m_pContextFeature); });
    OnCommand(kInsertNewPointCommand, [this] { OnInsertNewPointInNavRoute(); });
    OnUpdateCommand(kInsertNewPointCommand, free);
    OnCommand(kStopBuildingCommand, [this] { OnStopBuildingNavRoute(); });
    OnUpdateCommand(kStopBuildingCommand, free);
}

// ---- Starting ----

void CQuillonView::OnNavRouteFromPoint()
{
    CUserFeature* point = m_pContextFeature;
    // Only a stored feature (nonzero id) of kind 0 can start a route, and never while another
    // route is being built.
    if (!point || point->GetKind() != 0 || point->GetId() == 0 || !IsMapReady() || m_bBuildingNavRoute)
        return;
    // Holds the point for the whole call; it is released only after building has begun or been
    // dropped.
    point->AddRef();
    CUserFeature* route = nullptr;
    {
        FeatureOperationScope scope(*this);
        route = StartNavRouteFrom(point);
        // When the operation is rolled back, the reference to the route made inside it is dropped
        // and no building starts.
        if (!scope.End() && route) {
            route->Release();
            route = nullptr;
        }
    }
    // StartNavRouteFrom moved the marker to the context position; it is moved back to 0,0 whatever
    // the outcome.
    MoveMarker(0, 0);
    if (route)
        BeginBuilding(route);
    point->Release();
}

void CQuillonView::OnNewNavRoute()
{
    CGeoPoint position;
    if (!IsMapReady() || m_bBuildingNavRoute || !GetContextPosition(position))
        return;
    CUserFeature* point = CreateUserFeature(position, uftPlace);
    point->SetDontShowName(true);
    // The held selection is released with a flag that is true only when the operation was rolled
    // back.
    HeldSelection held = HoldSelection();
    CUserFeature* route = nullptr;
    bool stored;
    {
        // The point, the route and its first leg are stored, or dropped, together.
        FeatureOperationScope scope(*this);
        if (SaveFeature(point)) {
            // The new point's own undo step is pushed before any route steps.
            PushUndoForFeature(point, ukNew)->AddCreatedCopy(point);
            // The context feature is swapped for the new point, and the context takes its own
            // reference to it.
            if (m_pContextFeature)
                m_pContextFeature->Release();
            m_pContextFeature = point;
            point->AddRef();
            route = StartNavRouteFrom(point);
        }
        // stored is false whenever the scope fails to end, even if SaveFeature succeeded earlier.
        stored = scope.End();
    }
    ReleaseSelection(held, !stored);
    MoveMarker(0, 0);
    if (route && stored) {
        BeginBuilding(route);
        // Set after BeginBuilding, which resets m_nNavRouteOwnPoint to 0. This lets
        // OnStopBuildingNavRoute delete the point along with a route that never got a second
        // point.
        m_nNavRouteOwnPoint = point->GetId();
    } else if (route) {
        route->Release();
    }
    // Drops the creation reference; the context keeps its own only if the point was saved.
    point->Release();
}

// Returns a route with one reference owned by the caller, or nullptr with nothing to release.
CUserFeature* CQuillonView::StartNavRouteFrom(CUserFeature* point)
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!series || !m_pViewPort || !m_pViewPort->ProjectFeature(point))
        return nullptr;
    MoveMarker(m_ptContext.north, m_ptContext.east);
    const CGeoPoint at = point->GetRoot();
    CGeoPoint root;
    // The arguments are east, north. Example: a point at north 5000, east 2000 gives a root at
    // north 5100, east 2000.
    if (!root.SetFromGrid(at.east, at.north + kRouteRootOffsetMetres, at.altitude, at.time,
                          series->GetCoordinateSystem()))
        return nullptr;
    CUserFeature* route = CreateUserFeature(root, uftNavigationRoute);
    route->SetTrackColor(m_Options.RouteColor);
    // Example: a point with layout 2 gives the route layout 5.
    route->SetLayout(7 - point->GetLayout());
    route->SetDontShowName(true);
    // On failure the route is released here, so the caller receives nullptr.
    if (!SaveFeature(route)) {
        route->Release();
        return nullptr;
    }
    // Two steps: the first Undo takes the point out, the second the route.
    PushUndoForFeature(route, ukNew)->AddCreatedCopy(route);
    // This step copies the route before AddChild, so undoing it restores the route without the
    // point.
    PushUndoForFeature(route, ukAddWaypoint)->AddChangedCopy(route);
    route->AddChild(point);
    route->InvalidateBounds();
    SaveFeature(route);
    return route;
}

// Takes over the caller's reference rather than adding one. A route already being built is
// released first, and the own-point id is cleared.
void CQuillonView::BeginBuilding(CUserFeature* route)
{
    // The reference passes to the mode.
    if (m_pNavRoute)
        m_pNavRoute->Release();
    m_pNavRoute = route;
    m_nNavRouteOwnPoint = 0;
    route->SetInEdit(true);
    RedrawFeature(route);
    m_bBuildingNavRoute = true;
    ShowNavRouteDistance();
}

void CQuillonView::OnBuildNavRoute()
{
    CUserFeature* route = m_pContextFeature;
    if (!route || route->GetType() != uftNavigationRoute || route->GetId() == 0 || !IsMapReady())
        return;
    // Ending the current build releases m_pNavRoute. The AddRef below gives the mode a reference
    // separate from the context's.
    if (m_bBuildingNavRoute)
        EndNavRouteBuilding();
    route->AddRef();
    if (m_pViewPort)
        m_pViewPort->ProjectFeature(route);
    BeginBuilding(route);
}

// ---- Adding points ----

void CQuillonView::OnAddNewPointToNavRoute()
{
    AddNewPointToNavRoute(false);
}

void CQuillonView::OnInsertNewPointInNavRoute()
{
    AddNewPointToNavRoute(true);
}

void CQuillonView::AddNewPointToNavRoute(bool insert)
{
    // Both commands come here; insert only changes where the new point goes in the route.
    CUserFeature* route = m_pNavRoute;
    CGeoPoint position;
    if (!route || !m_bBuildingNavRoute || !IsFree() || !GetContextPosition(position))
        return;
    route->AddRef();
    CUserFeature* point = CreateUserFeature(position, uftPlace);
    point->SetDontShowName(true);
    HeldSelection held = HoldSelection();
    // The copy is taken before any change, so EndRouteStep can restore the route if the operation
    // is rolled back.
    const std::unique_ptr<CUserFeature> before = CUndoItem::MakeCopy(*route);
    bool stored;
    {
        FeatureOperationScope scope(*this);
        RedrawFeature(route);
        // The changed copy is taken before the point is added, and the point's created copy is
        // added later to the same step, so one Undo covers both.
        CUndoItem* step = PushUndoForFeature(route, ukAddWaypoint);
        step->AddChangedCopy(route);
        if (SaveFeature(point)) {
            if (m_pContextFeature)
                m_pContextFeature->Release();
            m_pContextFeature = point;
            point->AddRef();
            // With fewer than two points there is no leg to insert into: the point goes at the end.
            if (insert && ChildCount(route) >= 2) {
                if (m_pViewPort)
                    m_pViewPort->ProjectFeature(route);
                // The point is stored where the leg puts it, not where the click was.
                route->InsertNavPoint(point, m_ptContext.north, m_ptContext.east);
                point->InvalidateBounds();
                // InsertNavPoint may have moved the point, so the point is saved again.
                SaveFeature(point);
            } else {
                route->AddChild(point);
            }
            // Recorded after the point's position is settled, so the undo copy holds the position
            // actually stored.
            step->AddCreatedCopy(point);
            route->InvalidateBounds();
            SaveFeature(route);
        }
        stored = scope.End();
    }
    ReleaseSelection(held, !stored);
    // Restores the route on failure, then refreshes the 3D segments and the distance display in
    // both cases.
    EndRouteStep(route, *before, stored);
    point->Release();
    route->Release();
}

void CQuillonView::OnAddExistingPointToNavRoute()
{
    AddExistingPointToNavRoute(false);
}

// Returns whether the operation was stored; the menu command passes false, so no created copy of
// the point is recorded.
bool CQuillonView::AddExistingPointToNavRoute(bool recordCreated)
{
    CUserFeature* route = m_pNavRoute;
    CUserFeature* point = m_pContextFeature;
    if (!route || !m_bBuildingNavRoute || !point || point->GetKind() != 0 || point->GetId() == 0 || !IsFree())
        return false;
    route->AddRef();
    point->AddRef();
    const std::unique_ptr<CUserFeature> before = CUndoItem::MakeCopy(*route);
    bool stored;
    {
        FeatureOperationScope scope(*this);
        CUndoItem* step = PushUndoForFeature(route, ukAddWaypoint);
        step->AddChangedCopy(route);
        route->AddChild(point);
        route->InvalidateBounds();
        SaveFeature(route);
        // A caller that made the point itself passes true, so the same undo step also removes the
        // point.
        if (recordCreated)
            step->AddCreatedCopy(point);
        stored = scope.End();
    }
    EndRouteStep(route, *before, stored);
    point->Release();
    route->Release();
    return stored;
}

void CQuillonView::EndRouteStep(CUserFeature* route, const CUserFeature& before, bool stored)
{
    if (!stored)
        RestoreNavRoute(route, before);
    Refresh3DSegments();
    ShowNavRouteDistance();
}

// Restores the route's points from the copy, sets the document as its manager again and resets its
// bounds so the redraw uses the restored points.
void CQuillonView::RestoreNavRoute(CUserFeature* route, const CUserFeature& before)
{
    // The rollback read the route back from the file, which knows only its
    // stored points; the copy is the route as it was, points only in memory too.
    route->CopyFrom(&before);
    route->SetManager(m_pDocument);
    route->InvalidateBounds();
    RedrawFeature(route);
}

// ---- Stopping ----

void CQuillonView::OnStopBuildingNavRoute()
{
    // The flag stops the handler from running again while the message box waits or the deletion is
    // under way.
    if (m_bStoppingNavRoute || !m_pNavRoute)
        return;
    m_bStoppingNavRoute = true;
    // With fewer than two points the user must choose: deleting the route ends building, and
    // answering No keeps building.
    if (ChildCount(m_pNavRoute) < 2) {
        if (ShowMessageBox("Nav route is invalid because it has less than 2 points.\nDelete nav route?", "Warning",
                           tarnwick::MessageButtons::YesNo) != tarnwick::MessageAnswer::Yes) {
            m_bStoppingNavRoute = false;
            return;
        }
        CUserFeature* route = m_pNavRoute;
        route->AddRef();
        const CDatabaseObjectCollection* children = route->FindChildren();
        // children is non-null here because ChildCount returned 1. The point is deleted only when
        // it is the route's only child and was made by OnNewNavRoute.
        const bool withOwnPoint = m_nNavRouteOwnPoint != 0 && ChildCount(route) == 1 &&
                                  children->GetIdAt(0) == m_nNavRouteOwnPoint;
        bool deleted;
        {
            // The route goes with the point made for it, and one Undo brings
            // both back; a point the user had before stays on the map.
            FeatureOperationScope scope(*this);
            CUndoItem* step = PushUndoForFeature(route, ukDelete);
            step->AddDeletedCopy(route);
            DeleteFeature(route, withOwnPoint, step);
            deleted = scope.End();
        }
        route->Release();
        // If the deletion is rolled back, the route stays in the building mode.
        if (!deleted) {
            m_bStoppingNavRoute = false;
            return;
        }
    }
    EndNavRouteBuilding();
    m_bStoppingNavRoute = false;
}

void CQuillonView::EndNavRouteBuilding()
{
    // The member is cleared before the redraw and Release, so nothing reads the route through it
    // after its reference is dropped.
    CUserFeature* route = m_pNavRoute;
    m_pNavRoute = nullptr;
    m_nNavRouteOwnPoint = 0;
    m_bBuildingNavRoute = false;
    if (route) {
        route->SetInEdit(false);
        if (m_b3DMode)
            Refresh3DSegments();
        else
            RedrawFeature(route);
        route->Release();
    }
    // The distance figures are reset to their defaults, then the window is hidden.
    m_DistanceFigures = DistanceFigures();
    m_DistanceWnd.Hide();
}

// Ends building like EndNavRouteBuilding, but without any redraw and without touching the distance
// display.
void CQuillonView::EndNavRouteBuildingQuietly()
{
    if (m_pNavRoute) {
        m_pNavRoute->SetInEdit(false);
        m_pNavRoute->Release();
        m_pNavRoute = nullptr;
    }
    m_nNavRouteOwnPoint = 0;
    m_bBuildingNavRoute = false;
}

// ---- The distance display ----

void CQuillonView::ShowNavRouteDistance()
{
    CUserFeature* route = m_pNavRoute;
    if (!route)
        return;
    if (m_pViewPort)
        m_pViewPort->ProjectFeature(route);
    // The path is rebuilt from the children before its length is read.
    route->RebuildNavRoutePath();
    m_DistanceFigures = DistanceFigures();
    m_DistanceFigures.shown = true;
    const int count = ChildCount(route);
    // With fewer than two points, the reset figures are shown without a leg.
    if (count >= 2) {
        m_DistanceFigures.total = route->GetPathLength();
        m_DistanceFigures.legShown = true;
        // The last leg has index count - 1. With 3 points that is leg 2, which runs from child 1
        // to child 2.
        route->GetLegDistanceBearing(m_DistanceFigures.leg, m_DistanceFigures.bearing, count - 1);
        // The leg's grid bearing is shown as its true bearing, turned at the leg's start.
        const auto* start = dynamic_cast<const CUserFeature*>(route->FindChildren()->GetAt(count - 2));
        if (start && m_DistanceFigures.leg > 0)
            m_DistanceFigures.bearing = GridToTrueBearing(m_DistanceFigures.bearing, start->RootRef().east,
                                                          start->RootRef().north, start->RootRef().gridKind);
    }
    ShowDistanceFigures();
}

void CQuillonView::Refresh3DSegments()
{
    // Does nothing outside 3D mode; in 2D the callers rely on RedrawFeature.
    if (m_b3DMode && m_p3DViewPort) {
        m_p3DViewPort->RefreshAllSegments();
        InvalidateWindow();
    }
}
