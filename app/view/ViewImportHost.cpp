#include "app/view/ViewImportHost.h"

#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/UndoItem.h"
#include "app/view/QuillonView.h"
#include "geodata/features/UserFeature.h"

namespace tarnwick {

namespace {

// One press of Import: an operation scope and an import step of the view's
// undo stack pushed inside it, so that a failed write drops the step and
// takes back every write of the press.
class ViewImportStep : public IImportStep {
public:
    explicit ViewImportStep(CQuillonView& view) : m_view(view), m_scope(view)
    {
        m_step = view.PushUndoItem(CStringX(), ukImport);
    }

    void AddChangedCopy(CUserFeature& stored) override { m_step->AddChangedCopy(&stored); }
    void AddCreatedCopy(CUserFeature& created) override { m_step->AddCreatedCopy(&created); }
    bool SaveFeatures(CDatabaseObjectCollection& features) override
    {
        return m_view.SaveFeatures(&features) && !m_scope.HasFailed();
    }
    bool SaveCreatedFeatures(CDatabaseObjectCollection& features) override
    {
        return m_view.SaveFeatures(&features, m_step) && !m_scope.HasFailed();
    }
    bool SaveFeature(CUserFeature& feature) override { return m_view.SaveFeature(&feature) && !m_scope.HasFailed(); }
    bool Commit() override { return m_scope.End(); }

private:
    CQuillonView& m_view;
    FeatureOperationScope m_scope;
    CUndoItem* m_step = nullptr;
};

} // namespace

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
    return series ? series->GetCoordinateSystem() : 0;
}

CUserFeature* ViewImportHost::FindExistingPoint(CUserFeature& candidate)
{
    return m_view.FindExistingPoint(candidate);
}

CUserFeature* ViewImportHost::FindExistingPointExcept(CUserFeature& candidate,
                                                      const std::function<bool(uint32_t)>& refuse)
{
    return m_view.FindExistingPoint(candidate, refuse);
}

CUserFeature* ViewImportHost::FindExistingNavRoute(const CStringX& name)
{
    return m_view.FindExistingNavRoute(name);
}

CUserFeature* ViewImportHost::FindExistingTrack(const CStringX& name)
{
    return m_view.FindExistingTrack(name);
}

CUserFeature* ViewImportHost::GetStoredFeature(uint32_t id)
{
    CQuillonDoc* document = m_view.GetDocument();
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
    return m_view.GetDocument();
}

std::unique_ptr<IImportStep> ViewImportHost::BeginImportStep()
{
    if (!m_view.IsMapReady() || !m_view.GetDocument())
        return nullptr;
    return std::make_unique<ViewImportStep>(m_view);
}

} // namespace tarnwick
