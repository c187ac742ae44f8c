// The view's commands that open the user-feature management window; at most
// one such window exists, and the view remembers it.
#include "app/view/QuillonView.h"

#include "app/view/ViewManageFeaturesHost.h"
#include "editing/manage/ManageUserFeaturesDialog.h"
#include "foundation/CommandUpdate.h"

namespace {
constexpr int kManageInBulkCommand = 31823;
}

void CQuillonView::RegisterManageFeaturesCommands()
{
    OnCommand(kManageInBulkCommand, [this] { OnManageInBulk(); });
    OnUpdateCommand(kManageInBulkCommand, [this](tarnwick::CommandUpdate& update) { update.Enable(IsFree()); });
}

CManageUserFeaturesDialog* CQuillonView::OnManageInBulk()
{
    if (m_hManageFeaturesWnd)
        return nullptr;
    CManageUserFeaturesDialog* window =
        CManageUserFeaturesDialog::OpenWithSelection(std::make_unique<tarnwick::ViewManageFeaturesHost>(*this), this);
    m_hManageFeaturesWnd = window;
    return window;
}

CManageUserFeaturesDialog* CQuillonView::OpenManageFeaturesForArea(const CGeoPoint& position, int rangeKm)
{
    if (m_hManageFeaturesWnd)
        return nullptr;
    CManageUserFeaturesDialog* window = CManageUserFeaturesDialog::OpenForArea(
        std::make_unique<tarnwick::ViewManageFeaturesHost>(*this), position, rangeKm);
    m_hManageFeaturesWnd = window;
    return window;
}
