/*
 * Serves the feature management window by forwarding almost every call to the map view, its
 * document, viewport or row index, passing the address of the caller's collection where the view
 * takes a pointer. Two calls use ViewFeatureDialogHost. A temporary one begins feature steps, and
 * ShowProperties lends one to the bulk properties dialog for its modal run.
 */
#include "app/view/ViewManageFeaturesHost.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/QuillonView.h"
#include "app/view/ViewFeatureDialogHost.h"
#include "editing/BulkUserFeaturesPropertiesDialog.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "render/BaseQuillonViewPort.h"

namespace tarnwick {

CMemoryTable& ViewManageFeaturesHost::GetFeatureTable()
{
    return m_view.GetUserFeaturesTable();
}

CObjectManager* ViewManageFeaturesHost::GetFeatureDocument()
{
    return m_view.GetDocument();
}

const CQuillonOptions& ViewManageFeaturesHost::GetFeatureOptions()
{
    return m_view.GetOptions();
}

int ViewManageFeaturesHost::GetGridKind()
{
    const CSourceMap* series = m_view.GetCurrentSourceMap();
    return series ? series->GetCoordinateSystem() : 0;
}

CGeoPoint ViewManageFeaturesHost::GetMapCentre()
{
    return m_view.GetMapCentrePosition();
}

void ViewManageFeaturesHost::ProjectFeatures(CDatabaseObjectCollection& features)
{
    // With no viewport the features stay unprojected and nothing is reported.
    if (CBaseQuillonViewPort* viewport = m_view.GetViewPort())
        viewport->ProjectFeatures(&features);
}

bool ViewManageFeaturesHost::HasPhotos(uint32_t id)
{
    return m_view.GetFeatureRowIndex().HasPhotos(id);
}

bool ViewManageFeaturesHost::Is3DBusy()
{
    return m_view.Is3DBusy();
}

void ViewManageFeaturesHost::SelectInRange(CQuery& query, const CGeoPoint& centre, int rangeKm)
{
    m_view.SelectFeaturesInRange(query, centre, rangeKm);
}

void ViewManageFeaturesHost::GoToPosition(int north, int east)
{
    m_view.GoToPosition(north, east, false);
}

// The parent widget is unused; the view deletes without it.
bool ViewManageFeaturesHost::DeleteFeatures(QWidget*, CDatabaseObjectCollection& features)
{
    return m_view.DeleteFeatures(&features);
}

bool ViewManageFeaturesHost::JoinFeatures(QWidget* parent, CUserFeature* first, CUserFeature* second)
{
    return m_view.JoinFeatures(parent, first, second);
}

bool ViewManageFeaturesHost::SaveFeatures(CDatabaseObjectCollection& features)
{
    return m_view.SaveFeatures(&features);
}

bool ViewManageFeaturesHost::ExportFeaturesToGps(QWidget* parent, CDatabaseObjectCollection& features)
{
    return m_view.ExportFeaturesToGps(parent, &features);
}

std::unique_ptr<IImportStep> ViewManageFeaturesHost::BeginFeatureStep(const CStringX& description, int kind)
{
    // The temporary dialog host ends with this call; the returned step goes to the caller.
    return ViewFeatureDialogHost(m_view).BeginFeatureStep(description, kind);
}

void ViewManageFeaturesHost::ShowProperties(QWidget* parent, CDatabaseObjectCollection& features)
{
    // One feature opens the ordinary properties dialog and its result is dropped. If that one
    // entry is not a user feature, nothing opens. Zero or several features go to the bulk dialog.
    if (features.GetCount() == 1) {
        if (auto* feature = dynamic_cast<CUserFeature*>(features.GetAt(0)))
            m_view.ShowFeatureProperties(feature, parent);
        return;
    }
    // host lives on the stack until exec returns, so the dialog's pointer to it stays valid for
    // the whole modal run.
    ViewFeatureDialogHost host(m_view);
    CBulkUserFeaturesPropertiesDialog dialog(parent);
    dialog.SetHost(&host);
    dialog.SetFeatures(&features);
    dialog.exec();
}

} // namespace tarnwick
