// The map view answering the user-feature dialogs.
#include "app/view/ViewFeatureDialogHost.h"

#include "editing/UndoItem.h"
#include "app/view/QuillonView.h"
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
    if (CUndoItem* step = m_view.PushUndoForFeature(&feature, kind))
        step->AddChangedCopy(std::move(before));
}

} // namespace tarnwick
