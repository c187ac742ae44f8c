// The map view answering the user-feature dialogs.
#include "app/view/ViewFeatureDialogHost.h"

#include "app/view/QuillonView.h"
#include "app/view/ViewFeatureStep.h"
#include "editing/UndoItem.h"
#include "geodata/features/UserFeature.h"

namespace tarnwick {

const CQuillonOptions& ViewFeatureDialogHost::GetFeatureOptions()
{
    return m_view.GetOptions();
}

const CMemoryTable& ViewFeatureDialogHost::GetFeatureTable()
{
    return m_view.GetUserFeaturesTable();
}

void ViewFeatureDialogHost::PushFeatureUndo(CUserFeature& feature, int kind, std::unique_ptr<CUserFeature> before)
{
    // The view may give no step. In that case before is never handed on and is destroyed when the
    // call returns.
    if (CUndoItem* step = m_view.PushUndoForFeature(&feature, kind))
        step->AddChangedCopy(std::move(before));
}

const CSourceMap* ViewFeatureDialogHost::GetCurrentSeries()
{
    // Null while no map is ready, so callers must expect no series.
    return m_view.IsMapReady() ? m_view.GetCurrentSourceMap() : nullptr;
}

CGeoPoint ViewFeatureDialogHost::GetViewportCentre()
{
    return m_view.GetMapCentrePosition();
}

const CMemoryTable& ViewFeatureDialogHost::GetSheetsTable()
{
    return m_view.GetSheetsTable();
}

void ViewFeatureDialogHost::GoToPosition(int north, int east, bool force)
{
    m_view.GoToPosition(north, east, force);
}

std::unique_ptr<IImportStep> ViewFeatureDialogHost::BeginFeatureStep(const CStringX& description, int kind)
{
    // With no map or no document there is no step and nothing is pushed on the undo stack; callers
    // must handle null.
    if (!m_view.IsMapReady() || !m_view.GetDocument())
        return nullptr;
    // The step pushes its undo item as it is constructed.
    return std::make_unique<ViewFeatureStep>(m_view, description, kind);
}

void ViewFeatureDialogHost::RedrawFeatures(CDatabaseObjectCollection& features)
{
    // The view takes the collection by address.
    m_view.RedrawFeatures(&features);
}

} // namespace tarnwick
