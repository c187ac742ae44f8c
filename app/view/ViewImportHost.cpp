/*
 * Adapts the map view to the import host interface. Options, map centre, existing-feature lookups,
 * navigation and the properties dialog pass straight to the view, while the view's document
 * supplies stored features and serves as the feature manager. BeginImportStep and BeginImportWait
 * hand the caller owned objects for one import press: an undo step and a progress wait, each tied
 * to this view.
 */
#include "app/view/ViewImportHost.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/ViewFeatureStep.h"
#include "app/view/ViewImportWait.h"
#include "editing/UndoItem.h"
#include "app/view/QuillonView.h"
#include "geodata/features/UserFeature.h"

namespace tarnwick {

const CQuillonOptions& ViewImportHost::GetImportOptions()
{
    return m_view.GetOptions();
}

CGeoPoint ViewImportHost::GetMapCentrePosition()
{
    return m_view.GetMapCentrePosition();
}

int ViewImportHost::GetMapGridKind()
{
    const CSourceMap* series = m_view.GetCurrentSourceMap();
    // With no series shown the grid kind is 0.
    return series ? series->GetCoordinateSystem() : 0;
}

CUserFeature* ViewImportHost::FindExistingPoint(CUserFeature& candidate, const StoredFeatureTest& accept)
{
    return m_view.FindExistingPoint(candidate, accept);
}

CUserFeature* ViewImportHost::FindExistingRoutePoint(CUserFeature& waypoint, const StoredFeatureTest& accept)
{
    return m_view.FindExistingRoutePoint(waypoint, accept);
}

CUserFeature* ViewImportHost::FindExistingNavRoute(CUserFeature& candidate, const StoredFeatureTest& accept)
{
    return m_view.FindExistingNavRoute(candidate, accept);
}

CUserFeature* ViewImportHost::FindExistingTrack(CUserFeature& candidate, const StoredFeatureTest& accept)
{
    return m_view.FindExistingTrack(candidate, accept);
}

CUserFeature* ViewImportHost::GetStoredFeature(uint32_t id)
{
    CQuillonDoc* document = m_view.GetDocument();
    // A view without a document, or an id of 0, gives null without asking the document, so 0 never
    // reaches GetObject.
    if (!document || id == 0)
        return nullptr;
    // GetObject hands the object over with a reference of the caller's.
    return dynamic_cast<CUserFeature*>(document->GetObject(&CUserFeature::ClassInfo, id));
}

void ViewImportHost::GoToPosition(int north, int east)
{
    m_view.GoToPosition(north, east, false);
}

CObjectManager* ViewImportHost::GetFeatureManager()
{
    // The document itself is the object manager; null when the view has none.
    return m_view.GetDocument();
}

std::unique_ptr<IImportStep> ViewImportHost::BeginImportStep()
{
    // A map that is not ready, or a view without a document, gives no step, and the caller must
    // handle the null. Otherwise the step has an empty description and the import kind.
    if (!m_view.IsMapReady() || !m_view.GetDocument())
        return nullptr;
    return std::make_unique<ViewFeatureStep>(m_view, CStringX(), ukImport);
}

std::unique_ptr<IImportWait> ViewImportHost::BeginImportWait(QWidget* window)
{
    return std::make_unique<ViewImportWait>(m_view, window);
}

bool ViewImportHost::ShowFeatureProperties(CUserFeature& stored, QWidget* parent)
{
    return m_view.ShowFeatureProperties(&stored, parent);
}

} // namespace tarnwick
