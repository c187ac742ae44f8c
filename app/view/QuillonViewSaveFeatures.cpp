// Storing a whole collection of user features in one operation, as an import
// or a bulk edit does: ids for the new ones in one step, one write each, the
// rows kept in step, and the screen and the routes of changed points brought
// up to date once at the end.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "geodata/features/UserFeature.h"
#include "render/BaseQuillonViewPort.h"

using tarnwick::FeatureOperationScope;

bool CQuillonView::SaveFeatures(CDatabaseObjectCollection* collection)
{
    if (!collection || !m_pDocument)
        return false;
    FeatureOperationScope scope(*this);
    int newCount = 0;
    for (int i = 0; i < collection->GetCount(); ++i)
        if (auto* feature = dynamic_cast<CUserFeature*>(collection->GetAt(i)); feature && feature->GetId() == 0)
            ++newCount;
    uint32_t nextId = 0;
    if (newCount > 0 && (nextId = TakeNewFeatureIds(newCount)) == 0)
        return false;

    std::set<uint32_t> changedPoints;
    for (int i = 0; i < collection->GetCount() && !scope.HasFailed(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(collection->GetAt(i));
        if (!feature)
            continue;
        feature->SetManager(m_pDocument);
        const bool isNew = feature->GetId() == 0;
        if (isNew) {
            feature->SetId(nextId++);
            collection->SetIdAt(i, feature->GetId());
        }
        if (m_pViewPort)
            m_pViewPort->ProjectFeature(feature);
        if (!RaiseFeatureEvent(feature, isNew ? ObjectInserted : ObjectChanged))
            break;
        UpdateFeatureRow(feature);
        if (!isNew && feature->GetKind() == 0)
            changedPoints.insert(feature->GetId());
    }
    if (!scope.HasFailed()) {
        RedrawFeatures(collection);
        ReloadVisibleFeatures();
        RefreshNavRoutesContainingAny(changedPoints);
    }
    return scope.End();
}
