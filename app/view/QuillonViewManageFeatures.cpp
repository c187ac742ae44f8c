// The view's commands that open the user-feature management window; at most
// one such window exists, and the view remembers it. The window's actions on
// its selected features that the view provides are connected here.
#include "app/view/QuillonView.h"

#include "app/view/ViewManageFeaturesHost.h"
#include "editing/manage/ManageUserFeaturesDialog.h"
#include "editing/photos/ChangePhotoPathsDialog.h"
#include "foundation/CommandUpdate.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "tools/search/ProximityDialog.h"

#include <optional>
#include <vector>

namespace {
constexpr int kManageInBulkCommand = 31823;
constexpr int kManageNearbyCommand = 32003;

// Only objects that are CUserFeature are kept, in collection order; other objects are skipped.
std::vector<CUserFeature*> FeaturesOf(CDatabaseObjectCollection& collection)
{
    std::vector<CUserFeature*> features;
    for (int i = 0; i < collection.GetCount(); ++i)
        if (auto* feature = dynamic_cast<CUserFeature*>(collection.GetAt(i)))
            features.push_back(feature);
    return features;
}

// Returns false on cancel and leaves both paths untouched; on accept it fills both.
bool AskPhotoPaths(QWidget* parent, CStringX& oldPath, CStringX& newPath)
{
    CChangePhotoPathsDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    oldPath = dialog.GetOldPath();
    newPath = dialog.GetNewPath();
    return true;
}
} // namespace

void CQuillonView::RegisterManageFeaturesCommands()
{
    // Both list features of the table: with no rows there is nothing to manage.
    auto freeWithFeatures = [this](tarnwick::CommandUpdate& update) {
        // One update handler serves both commands, enabling them only when the view is free and
        // the table has at least one row.
        update.Enable(IsFree() && m_UserFeaturesTable.GetRowCount() > 0);
    };
    OnCommand(kManageInBulkCommand, [this] { OnManageInBulk(); });
    OnUpdateCommand(kManageInBulkCommand, freeWithFeatures);
    OnCommand(kManageNearbyCommand, [this] { OnManageNearbyFeatures(); });
    OnUpdateCommand(kManageNearbyCommand, freeWithFeatures);
}

CManageUserFeaturesDialog* CQuillonView::OnManageInBulk()
{
    // A non-null m_hManageFeaturesWnd means a window is already open, so no second window is made
    // and null is returned.
    if (m_hManageFeaturesWnd)
        return nullptr;
    CManageUserFeaturesDialog* window =
        CManageUserFeaturesDialog::OpenWithSelection(std::make_unique<tarnwick::ViewManageFeaturesHost>(*this), this);
    ConnectManageFeaturesWindow(window);
    return window;
}

CManageUserFeaturesDialog* CQuillonView::OpenManageFeaturesForArea(const CGeoPoint& position, int rangeKm)
{
    if (m_hManageFeaturesWnd)
        return nullptr;
    CManageUserFeaturesDialog* window = CManageUserFeaturesDialog::OpenForArea(
        std::make_unique<tarnwick::ViewManageFeaturesHost>(*this), position, rangeKm);
    ConnectManageFeaturesWindow(window);
    return window;
}

void CQuillonView::OnManageNearbyFeatures()
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!series)
        return;
    // Ask returns no value on cancel; otherwise it gives the range in kilometres passed on as
    // rangeKm.
    const std::optional<int> range = CProximityDialog::Ask(this, "ManageNearbyFeatures");
    if (!range)
        return;
    CGeoPoint position;
    // The context point's grid east and north are read in the current series' grid, with altitude
    // and time set to 0.
    position.SetFromGrid(m_ptContext.east, m_ptContext.north, 0, 0, series->GetCoordinateSystem());
    OpenManageFeaturesForArea(position, *range);
}

void CQuillonView::ConnectManageFeaturesWindow(CManageUserFeaturesDialog* window)
{
    // The pointer is stored before the null check, so a window that failed to open leaves the
    // member null.
    m_hManageFeaturesWnd = window;
    if (!window)
        return;
    using Window = CManageUserFeaturesDialog;
    // Each action hands the window's selected features to a view method; only the two export
    // actions use the parent widget.
    window->SetFeaturesAction(Window::kExportToFile, [this](QWidget* parent, CDatabaseObjectCollection& features) {
        ExportFeaturesToFile(parent, &features);
    });
    window->SetFeaturesAction(Window::kExportToCsv, [this](QWidget* parent, CDatabaseObjectCollection& features) {
        ExportFeaturesToCsv(parent, &features);
    });
    window->SetFeaturesAction(Window::kEmailFile, [this](QWidget*, CDatabaseObjectCollection& features) {
        MailFeatures(&features, kMailFileName);
    });
    window->SetFeaturesAction(Window::kPrintReport, [this](QWidget*, CDatabaseObjectCollection& features) {
        PrintFeatureReport(&features);
    });
    window->SetFeaturesAction(Window::kTrackProfiles, [this](QWidget*, CDatabaseObjectCollection& features) {
        // Track profiles receive only the selection's user features.
        ShowTrackProfiles(FeaturesOf(features));
    });
    window->SetPhotoPathChooser(AskPhotoPaths);
}
