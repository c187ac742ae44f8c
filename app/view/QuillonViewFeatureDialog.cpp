// Editing a user feature in its properties dialog: the dialog records its
// undo step, the view stores the feature, both in one operation.
#include "app/view/QuillonView.h"

#include "app/undo/FeatureOperationScope.h"
#include "app/view/ViewFeatureDialogHost.h"
#include "editing/BaseUserFeaturePropertiesDialog.h"
#include "geodata/features/UserFeature.h"
#include "render/BaseQuillonViewPort.h"

bool CQuillonView::EditFeatureProperties(CBaseUserFeaturePropertiesDialog& dialog, CUserFeature* feature)
{
    if (!feature)
        return false;
    // The area the feature covers now: a new name or label position moves it.
    QRect before;
    if (m_pViewPort) {
        m_pViewPort->ProjectFeature(feature);
        m_pViewPort->GetFeatureScreenRect(feature, &before);
    }
    // Open across the dialog, so that its step and the save are stored or
    // dropped together; a dialog left with Cancel writes nothing.
    tarnwick::FeatureOperationScope scope(*this);
    tarnwick::ViewFeatureDialogHost host(*this);
    dialog.SetFeature(feature);
    dialog.SetHost(&host);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    dialog.SetHost(nullptr);
    if (!accepted)
        return false;
    SaveFeature(feature);
    if (!scope.End())
        return false;
    InvalidateScreenRect(before);
    return true;
}
