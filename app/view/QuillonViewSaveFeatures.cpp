// Storing a whole collection of user features in one operation, as an import
// or a bulk edit does: ids for the new ones in one step, one write each, the
// rows kept in step, and the screen and the routes of changed points brought
// up to date once at the end.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/UndoItem.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "render/BaseQuillonViewPort.h"

using tarnwick::FeatureOperation;
using tarnwick::FeatureOperationScope;

bool CQuillonView::SaveFeatures(CDatabaseObjectCollection* collection, CUndoItem* recordCreated)
{
    if (!collection || !m_pDocument)
        return false;
    FeatureOperationScope scope(*this);
    FeatureOperation& operation = *m_pOperation;
    int newCount = 0;
    for (int i = 0; i < collection->GetCount(); ++i)
        if (auto* feature = dynamic_cast<CUserFeature*>(collection->GetAt(i)); feature && feature->GetId() == 0)
            ++newCount;
    uint32_t nextId = 0;
    if (newCount > 0 && (nextId = TakeNewFeatureIds(newCount)) == 0)
        return false;

    std::vector<CUserFeature*> features;
    std::set<uint32_t> changedPoints;
    for (int i = 0; i < collection->GetCount(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(collection->GetEntry(i).object);
        if (!feature)
            continue;
        feature->SetManager(m_pDocument);
        const bool isNew = feature->GetId() == 0;
        if (isNew) {
            feature->SetId(nextId++);
            collection->SetIdAt(i, feature->GetId());
            operation.NoteNewId(feature);
        } else {
            operation.NoteFeature(feature);
            if (feature->GetKind() == 0)
                changedPoints.insert(feature->GetId());
        }
        if (m_pViewPort)
            m_pViewPort->ProjectFeature(feature);
        if (feature->GetType() == uftNavigationRoute)
            operation.PrepareRouteWrite(*feature);
        features.push_back(feature);
    }
    // One write for the whole collection: the store batches its rows.
    if (!operation.BeginWrite())
        return false;
    // A step that records the features as created takes the records just stored.
    std::function<void(CDatabaseObject&, const CByteStream&)> sink;
    if (recordCreated)
        sink = [recordCreated](CDatabaseObject& object, const CByteStream& record) {
            recordCreated->AddCreatedCopy(dynamic_cast<CUserFeature*>(&object), record);
        };
    if (!m_pDocument->StoreCollection(collection, sink)) {
        operation.Fail(DatabaseFailure());
        return scope.End();
    }
    for (CUserFeature* feature : features) {
        if (feature->GetType() == uftNavigationRoute)
            operation.NoteRouteWritten(feature->GetId());
        UpdateFeatureRow(feature);
        NoteStoredFeature(*feature);
    }
    RedrawFeatures(collection);
    ReloadVisibleFeatures();
    for (uint32_t id : changedPoints)
        RefreshNavRoutesContaining(id);
    return scope.End();
}
