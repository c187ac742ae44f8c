// The view's commit operations: every save and delete of a user feature goes
// through here, keeping the document's cache and file, the "User features"
// table and the screen in step, inside one operation scope.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/UndoItem.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "render/BaseQuillonViewPort.h"
#include "render/ViewWindow.h"
#include "render/3d/3DQuillonViewPort.h"

using tarnwick::FeatureOperation;
using tarnwick::FeatureOperationScope;

namespace {

// Past this many features, a collection is redrawn with the whole map.
constexpr int kFeaturesRedrawnOneByOne = 64;

} // namespace

CStringX CQuillonView::DatabaseFailure() const
{
    CQuillonDatabaseManager* database = m_pDocument ? m_pDocument->GetDatabaseManager() : nullptr;
    return database ? database->GetLastError() : CStringX("the database is not open");
}

bool CQuillonView::SaveFeature(CUserFeature* feature, bool restoring)
{
    if (!feature || !m_pDocument)
        return false;
    FeatureOperationScope scope(*this);
    FeatureOperation& operation = *m_pOperation;
    operation.NoteFeature(feature);
    if (m_pViewPort)
        m_pViewPort->ProjectFeature(feature);
    if (!operation.BeginWrite())
        return false;
    const bool isNew = feature->GetId() == 0;
    if (isNew) {
        const uint32_t id = TakeNewFeatureIds(1);
        if (id == 0)
            return false;
        feature->SetId(id);
        operation.NoteNewId(feature);
    }
    feature->SetManager(m_pDocument);
    if (!RaiseFeatureEvent(feature, isNew || restoring ? ObjectInserted : ObjectChanged))
        return false;
    UpdateFeatureRow(feature);
    NoteStoredFeature(*feature);
    ReloadVisibleFeatures();
    RedrawFeature(feature);
    // The routes that use a point follow it.
    if (feature->GetKind() == 0)
        RefreshNavRoutesContaining(feature->GetId());
    return scope.End();
}

void CQuillonView::NoteStoredFeature(const CUserFeature& feature)
{
    // However its points changed (added, moved, deleted, taken out in its
    // window, undone), the display follows the route as stored.
    if (m_pOperation && m_pNavRoute && feature.GetId() == m_pNavRoute->GetId())
        m_pOperation->NoteBuiltRouteStored();
}

bool CQuillonView::RaiseFeatureEvent(CUserFeature* feature, int kind)
{
    if (!feature || !m_pDocument)
        return false;
    FeatureOperationScope scope(*this);
    FeatureOperation& operation = *m_pOperation;
    if (kind == ObjectInserted && operation.WasTaken(feature->GetId()))
        operation.NoteNewId(feature);
    else
        operation.NoteFeature(feature);
    if (!operation.BeginWrite())
        return false;
    const bool route = kind != ObjectDeleted && feature->GetType() == uftNavigationRoute;
    if (route)
        operation.PrepareRouteWrite(*feature);
    if (!m_pDocument->OnObjectEvent(feature, kind)) {
        operation.Fail(DatabaseFailure());
        return false;
    }
    if (route)
        operation.NoteRouteWritten(feature->GetId());
    return scope.End();
}

uint32_t CQuillonView::TakeNewFeatureIds(int count)
{
    CQuillonDatabaseManager* database = m_pDocument ? m_pDocument->GetDatabaseManager() : nullptr;
    if (!database)
        return 0;
    FeatureOperationScope scope(*this);
    FeatureOperation& operation = *m_pOperation;
    if (!operation.BeginWrite())
        return 0;
    const uint32_t first = database->NextId(count);
    if (first == 0) {
        operation.Fail(database->GetLastError());
        return 0;
    }
    operation.NoteTakenIds(first, count);
    return scope.End() ? first : 0;
}

bool CQuillonView::DeleteFeature(CUserFeature* feature, bool deleteChildren, CUndoItem* step)
{
    // A feature without an id was never stored: there is nothing to delete.
    if (!feature || !m_pDocument || feature->GetId() == 0)
        return false;
    if (feature == m_pEditFeature) {
        // The mode working on it ends first; this delete is the measuring
        // route's own, or the new track's.
        m_bMeasuring = false;
        m_pNewFeatureStep = nullptr;
        EndRunningMode();
    }
    FeatureOperationScope scope(*this);
    if (!RaiseFeatureEvent(feature, ObjectDeleted))
        return false;
    RemoveFeatureRow(feature);
    const uint32_t id = feature->GetId();

    if (feature->GetType() == uftNavigationRoute && deleteChildren) {
        if (CDatabaseObjectCollection* children = feature->FindChildren()) {
            // Only stored points are features of their own; a point held
            // inside the route alone goes with the route. A point the route
            // visits twice is deleted once.
            std::set<uint32_t> taken;
            for (int i = 0; i < children->GetCount() && !scope.HasFailed(); ++i) {
                if (children->GetIdAt(i) == 0 || !taken.insert(children->GetIdAt(i)).second)
                    continue;
                auto* child = dynamic_cast<CUserFeature*>(children->GetAt(i));
                if (!child)
                    continue;
                child->AddRef();
                if (step)
                    step->AddDeletedCopy(child);
                DeleteFeature(child, true, step);
                child->Release();
            }
        }
    }

    // Every route holding the point loses it and is stored again; a delete of
    // many features takes all their points out of the routes in one pass.
    if (feature->GetKind() == 0 && !scope.HasFailed()) {
        if (m_pRemovedPoints)
            m_pRemovedPoints->insert(id);
        else
            RemovePointsFromNavRoutes({id}, step);
    }

    RedrawFeature(feature);
    if (feature == m_pNavRoute && !m_bStoppingNavRoute) {
        // Building a route ends with its deletion, as Stop ends it.
        m_bStoppingNavRoute = true;
        EndNavRouteBuilding();
        m_bStoppingNavRoute = false;
    }
    if (feature == m_pContextFeature) {
        m_pContextFeature->Release();
        m_pContextFeature = nullptr;
    }
    // A join waiting for a deleted feature would write it back.
    if (m_pJoinFeature && m_pJoinFeature->GetId() == id)
        StopJoining();
    ReloadVisibleFeatures();
    return scope.End();
}

CUserFeature* CQuillonView::LoadFeature(uint32_t id) const
{
    if (!m_pDocument || id == 0)
        return nullptr;
    CDatabaseObject* object = m_pDocument->GetObject(&CUserFeature::ClassInfo, id);
    auto* feature = dynamic_cast<CUserFeature*>(object);
    if (object && !feature)
        object->Release();
    return feature;
}

void CQuillonView::RemovePointsFromNavRoutes(const std::set<uint32_t>& pointIds, CUndoItem* step)
{
    if (pointIds.empty())
        return;
    for (uint32_t routeId : NavRouteIds()) {
        CUserFeature* route = LoadFeature(routeId);
        if (!route)
            continue;
        CDatabaseObjectCollection* children = route->FindChildren();
        // Every visit of a point goes: a route that comes back to a point names it twice.
        std::vector<int> places;
        for (int i = 0; children && i < children->GetCount(); ++i)
            if (pointIds.count(children->GetIdAt(i)))
                places.push_back(i);
        if (!places.empty()) {
            QRect before;
            if (m_pViewPort)
                m_pViewPort->GetFeatureScreenRect(route, &before);
            if (step)
                step->AddChangedCopy(route);
            for (auto place = places.rbegin(); place != places.rend(); ++place)
                children->RemoveAt(*place);
            route->InvalidateBounds();
            SaveFeature(route);
            InvalidateScreenRect(before);
        }
        route->Release();
    }
}

CQuillonView::PointRemovalBatch::PointRemovalBatch(CQuillonView& view, CUndoItem* step)
    : m_view(view), m_step(step), m_outermost(view.m_pRemovedPoints == nullptr)
{
    if (m_outermost)
        view.m_pRemovedPoints = &m_points;
}

CQuillonView::PointRemovalBatch::~PointRemovalBatch()
{
    if (!m_outermost)
        return;
    m_view.m_pRemovedPoints = nullptr;
    if (!m_view.m_pOperation || !m_view.m_pOperation->HasFailed())
        m_view.RemovePointsFromNavRoutes(m_points, m_step);
}

void CQuillonView::RefreshNavRoutesContaining(uint32_t pointId)
{
    if (pointId == 0)
        return;
    // An operation refreshes the routes of all its points once, at its end.
    if (m_pOperation)
        m_pOperation->NoteRoutePoint(pointId);
    else
        RefreshNavRoutesContainingAny({pointId});
}

void CQuillonView::RefreshNavRoutesOfOperation()
{
    // A refresh stores routes only, which note no points; the loop is a guard.
    // A route written after its points (an import's) holds them as they are.
    for (FeatureOperation::RoutePoints points = m_pOperation->TakeRoutePoints(); !points.empty();
         points = m_pOperation->TakeRoutePoints())
        RefreshNavRoutes([&](uint32_t routeId, const CDatabaseObjectCollection& children) {
            return m_pOperation->IsRouteBehind(routeId, children, points);
        });
}

void CQuillonView::RefreshNavRoutesContainingAny(const std::set<uint32_t>& pointIds)
{
    if (pointIds.empty())
        return;
    RefreshNavRoutes([&](uint32_t, const CDatabaseObjectCollection& children) {
        for (int i = 0; i < children.GetCount(); ++i)
            if (pointIds.count(children.GetIdAt(i)))
                return true;
        return false;
    });
}

void CQuillonView::RefreshNavRoutes(const std::function<bool(uint32_t, const CDatabaseObjectCollection&)>& behind)
{
    // One pass over the routes, however many points changed.
    for (uint32_t routeId : NavRouteIds()) {
        CUserFeature* route = LoadFeature(routeId);
        if (!route)
            continue;
        const CDatabaseObjectCollection* children = route->FindChildren();
        if (children && behind(routeId, *children)) {
            route->InvalidateBounds();
            if (m_pViewPort) {
                m_pViewPort->ProjectFeature(route);
                route->RebuildNavRoutePath();
            }
            // The route's record holds its points' records: stored again, the
            // file follows the point as the row does.
            SaveFeature(route);
            if (m_pViewPort && !(m_pOperation && m_pOperation->RedrawsWholeMap())) {
                CMapRect bounds;
                route->GetBoundingRect(bounds, *m_pViewPort, nullptr);
                QRect screen;
                m_pViewPort->GroundRectToScreen(&bounds, &screen);
                InvalidateScreenRect(screen);
            }
            RedrawFeature(route);
        }
        route->Release();
    }
}

void CQuillonView::ReloadVisibleFeatures()
{
    // An operation of many writes reloads once, at its end.
    if (m_pOperation)
        m_pOperation->RequestVisibleReload();
    else if (m_pViewPort)
        m_pViewPort->LoadVisibleFeatures();
}

void CQuillonView::InvalidateScreenRect(const QRect& rect)
{
    if (!rect.isEmpty())
        m_BackBuffer.Invalidate(rect);
}

void CQuillonView::RedrawFeature(CUserFeature* feature)
{
    if (!feature || !m_pViewPort || !m_pViewPort->ProjectFeature(feature))
        return;
    if (m_b3DMode && m_p3DViewPort) {
        m_p3DViewPort->RefreshFeature(feature);
        InvalidateWindow();
        if (m_p3DPreview)
            On3DPrintPreview();
        return;
    }
    // An operation that stores many features one by one (the points of an
    // import's routes) repaints the whole map once at its end.
    if (m_pOperation && !m_pOperation->RedrawAlone(kFeaturesRedrawnOneByOne))
        return;
    m_pViewPort->InvalidateFeature(feature);
}

void CQuillonView::RedrawFeatures(CDatabaseObjectCollection* collection)
{
    if (!collection)
        return;
    // In 3D the scene is refreshed once for all.
    if (m_b3DMode && m_p3DViewPort) {
        m_p3DViewPort->RefreshFeatures(collection);
        InvalidateWindow();
        if (m_p3DPreview)
            On3DPrintPreview();
        return;
    }
    // The areas of a large collection (an import) cover the map anyway:
    // measuring each costs more than repainting the whole map once, which an
    // operation does at its end (its features are read again only then).
    if (collection->GetCount() > kFeaturesRedrawnOneByOne && m_pViewPort) {
        if (m_pOperation) {
            m_pOperation->RequestWholeMapRedraw();
            return;
        }
        m_pViewPort->OnFeaturesChanged();
        InvalidateWindow();
        return;
    }
    for (int i = 0; i < collection->GetCount(); ++i)
        RedrawFeature(dynamic_cast<CUserFeature*>(collection->GetAt(i)));
}
