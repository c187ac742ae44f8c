// Undo and redo of user-feature edits: the two stacks of steps, the Edit
// menu's commands and texts, and applying a step's copies in one operation.
#include "app/view/QuillonView.h"

#include "app/commands/CommandTable.h"
#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "app/view/FeatureListRefresh.h"
#include "foundation/CommandUpdate.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "render/BaseQuillonViewPort.h"

#include <QCoreApplication>

using namespace tarnwick;

namespace {

CUserFeature* CopyAt(CDatabaseObjectCollection& copies, int index)
{
    return dynamic_cast<CUserFeature*>(copies.GetEntry(index).object);
}

QString StepText(const char* verb, const CUndoItem& step, const char* shortcut)
{
    return QString::fromUtf8(std::string(verb) + " " + UndoKindName(step.GetKind()) + " " +
                             std::string(step.GetDescription()) + "\t" + shortcut);
}

} // namespace

void CQuillonView::RegisterUndoCommands()
{
    OnCommand(ID_EDIT_UNDO, [this] { OnUndo(); });
    OnUpdateCommand(ID_EDIT_UNDO, [this](CommandUpdate& update) { OnUpdateUndo(update); });
    OnCommand(ID_EDIT_REDO, [this] { OnRedo(); });
    OnUpdateCommand(ID_EDIT_REDO, [this](CommandUpdate& update) { OnUpdateRedo(update); });
}

void CQuillonView::OnUpdateUndo(CommandUpdate& update)
{
    const bool enabled = !m_UndoStack.IsEmpty() && !m_bDrawing && !m_bMoving && IsMapReady();
    update.Enable(enabled);
    update.SetText(enabled ? StepText("Undo", *m_UndoStack.GetTop(), "Ctrl+Z") : QStringLiteral("Undo"));
}

void CQuillonView::OnUpdateRedo(CommandUpdate& update)
{
    // Redo stores features as Undo does, so it needs the map as well.
    const bool enabled = !m_RedoStack.IsEmpty() && !m_bDrawing && !m_bMoving && IsMapReady();
    update.Enable(enabled);
    update.SetText(enabled ? StepText("Redo", *m_RedoStack.GetTop(), "Ctrl+Y") : QStringLiteral("Redo"));
}

CUndoItem* CQuillonView::PushStep(std::unique_ptr<CUndoItem> step)
{
    // Inside an operation the redo steps are only set aside: a failure brings them back.
    if (m_pOperation)
        m_pOperation->SetAsideRedo(m_RedoStack.TakeAll());
    else
        m_RedoStack.Clear();
    return m_UndoStack.Push(std::move(step));
}

CUndoItem* CQuillonView::PushUndoForFeature(CUserFeature* feature, int kind)
{
    CStringX description = feature ? CStringX(UserFeatureTypeName(feature->GetType())) : CStringX();
    description.MakeLower();
    return PushStep(std::make_unique<CUndoItem>(description, kind));
}

CUndoItem* CQuillonView::PushUndoItem(const CStringX& description, int kind)
{
    return PushStep(std::make_unique<CUndoItem>(description, kind));
}

void CQuillonView::DiscardUndoStep(CUndoItem* step)
{
    if (step && m_UndoStack.GetTop() == step)
        m_UndoStack.Pop();
}

void CQuillonView::OnUndo()
{
    if (m_UndoStack.IsEmpty() || !IsMapReady())
        return;
    std::unique_ptr<CUndoItem> step = m_UndoStack.Pop();
    bool stored = false;
    {
        FeatureOperationScope scope(*this);
        m_pOperation->NoteStep(*step);
        CUndoItem* redo = m_RedoStack.Push(std::make_unique<CUndoItem>(step->GetDescription(), step->GetKind()));
        ApplyStep(*step, *redo, false);
        stored = scope.End();
    }
    if (!stored)
        m_UndoStack.Push(std::move(step));
    if (m_hManageFeaturesWnd)
        QCoreApplication::postEvent(m_hManageFeaturesWnd, new QEvent(kFeatureListRefreshEvent));
}

void CQuillonView::OnRedo()
{
    if (m_RedoStack.IsEmpty() || !IsMapReady())
        return;
    std::unique_ptr<CUndoItem> step = m_RedoStack.Pop();
    bool stored = false;
    {
        FeatureOperationScope scope(*this);
        m_pOperation->NoteStep(*step);
        CUndoItem* undo = m_UndoStack.Push(std::make_unique<CUndoItem>(step->GetDescription(), step->GetKind()));
        ApplyStep(*step, *undo, true);
        stored = scope.End();
    }
    if (!stored)
        m_RedoStack.Push(std::move(step));
    if (m_hManageFeaturesWnd)
        QCoreApplication::postEvent(m_hManageFeaturesWnd, new QEvent(kFeatureListRefreshEvent));
}

// Undo restores the deleted features (last first, so a route's points come
// back before the route), restores the changed ones and deletes the created
// ones; redo re-creates the created ones, restores the changed ones and
// deletes the deleted ones again. The opposite step records each.
void CQuillonView::ApplyStep(CUndoItem& step, CUndoItem& opposite, bool redo)
{
    CDatabaseObjectCollection& restored = redo ? step.GetCreated() : step.GetDeleted();
    CDatabaseObjectCollection& removed = redo ? step.GetDeleted() : step.GetCreated();
    const int count = restored.GetCount();
    for (int n = 0; n < count && !m_pOperation->HasFailed(); ++n) {
        CUserFeature* copy = CopyAt(restored, redo ? n : count - 1 - n);
        if (!copy)
            continue;
        // A fresh object becomes the live feature: the step keeps its copy as
        // it was, in case the operation fails and the step stays.
        auto* live = new CUserFeature;
        live->CopyFrom(copy);
        live->AddRef();
        if (SaveFeature(live, true))
            RedisplayFeatureById(live->GetId());
        live->Release();
    }
    for (int i = 0; i < count; ++i)
        if (CUserFeature* copy = CopyAt(restored, i))
            redo ? opposite.AddCreatedCopy(copy) : opposite.AddDeletedCopy(copy);

    RestoreChangedCopies(step, opposite);

    for (int i = 0; i < removed.GetCount() && !m_pOperation->HasFailed(); ++i) {
        CUserFeature* live = LoadFeature(removed.GetIdAt(i));
        if (!live)
            continue;
        RedrawFeature(live);
        if (redo) {
            opposite.AddDeletedCopy(live);
            DeleteFeature(live, false, &opposite);
        } else {
            opposite.AddCreatedCopy(live);
            DeleteFeature(live, false, nullptr);
        }
        live->Release();
    }
}

void CQuillonView::RestoreChangedCopies(CUndoItem& step, CUndoItem& opposite)
{
    CDatabaseObjectCollection& changed = step.GetChanged();
    for (int i = 0; i < changed.GetCount() && !m_pOperation->HasFailed(); ++i) {
        CUserFeature* copy = CopyAt(changed, i);
        CUserFeature* live = copy ? LoadFeature(copy->GetId()) : nullptr;
        if (!live)
            continue;
        RedrawFeature(live);
        opposite.AddChangedCopy(live);
        CObjectManager* manager = live->GetManager();
        live->CopyFrom(copy);
        live->SetManager(manager);
        if (SaveFeature(live))
            RedisplayFeature(live);
        live->Release();
    }
}

void CQuillonView::RedisplayFeature(CUserFeature* feature)
{
    const CSourceMap* series = GetCurrentSourceMap();
    // Only a feature on the series' grid has a place on this map to go to.
    if (!feature || !series || !m_pViewPort || !feature->SetGridKind(series->GetCoordinateSystem()))
        return;
    if (feature->GetKind() != 0)
        return;
    const CGeoPoint root = feature->GetRoot();
    if (!m_pViewPort->IsGroundPointInView(root.north, root.east))
        GoToPosition(root.north, root.east, false);
}

void CQuillonView::RedisplayFeatureById(uint32_t id)
{
    if (CUserFeature* feature = LoadFeature(id)) {
        RedisplayFeature(feature);
        feature->Release();
    }
}

void CQuillonView::ForgetStepsOfOtherFile()
{
    // A step names features by id: applied to another file it would
    // overwrite features that merely share an id.
    if (m_pDocument && m_pDocument->IsNewDatabaseFile()) {
        m_UndoStack.Clear();
        m_RedoStack.Clear();
    }
}
