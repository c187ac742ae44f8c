// One user action that stores features through the map view: an operation
// scope and one undo step of the action's kind pushed inside it, so that a
// failed write, or an end without Commit (the user stopped the action),
// drops the step and takes back every write of the action. An import press
// and a bulk edit are each one.
#pragma once

#include "app/undo/FeatureOperationScope.h"
#include "editing/ImportStep.h"
#include "foundation/StringX.h"

class CQuillonView;
class CUndoItem;

namespace tarnwick {

class ViewFeatureStep : public IImportStep {
public:
    ViewFeatureStep(CQuillonView& view, const CStringX& description, int kind);
    ~ViewFeatureStep() override;
    ViewFeatureStep(const ViewFeatureStep&) = delete;
    ViewFeatureStep& operator=(const ViewFeatureStep&) = delete;

    void AddChangedCopy(CUserFeature& stored) override;
    void AddCreatedCopy(CUserFeature& created) override;
    bool SaveFeatures(CDatabaseObjectCollection& features) override;
    bool SaveCreatedFeatures(CDatabaseObjectCollection& features) override;
    bool SaveFeature(CUserFeature& feature) override;
    bool Commit() override;

private:
    CQuillonView& m_view;
    FeatureOperationScope m_scope;
    CUndoItem* m_step = nullptr;
    bool m_committed = false;
};

} // namespace tarnwick
