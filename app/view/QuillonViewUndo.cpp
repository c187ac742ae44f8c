// Undo and redo of user-feature edits: the two stacks of steps, the Edit
// menu's commands and texts, and applying a step's copies in one operation.
#include "app/view/QuillonView.h"

#include "app/commands/CommandTable.h"
#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/manage/FeatureListRefresh.h"
#include "foundation/CommandUpdate.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "render/BaseQuillonViewPort.h"

#include <QCoreApplication>

using namespace tarnwick;

namespace {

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
    m_UndoStack.Remove(step);
}

void CQuillonView::OnUndo()
{
    if (IsMapReady())
        RunStep(m_UndoStack, m_RedoStack, false);
}

void CQuillonView::OnRedo()
{
    if (IsMapReady())
        RunStep(m_RedoStack, m_UndoStack, true);
}

// Pops the step, pushes its opposite on the other stack and applies it in
// one operation; a failure leaves the step where it was.
void CQuillonView::RunStep(CUndoStack& from, CUndoStack& to, bool redo)
{
    std::unique_ptr<CUndoItem> step = from.Pop();
    if (!step)
        return;
    bool stored = false;
    {
        FeatureOperationScope scope(*this);
        m_pOperation->NoteStep(*step);
        CUndoItem* opposite = to.Push(std::make_unique<CUndoItem>(step->GetDescription(), step->GetKind()));
        ApplyStep(*step, *opposite, redo);
        stored = scope.End();
    }
    if (!stored)
        from.Push(std::move(step));
    if (m_hManageFeaturesWnd)
        QCoreApplication::postEvent(m_hManageFeaturesWnd, new QEvent(kFeatureListRefreshEvent));
}

// Undo restores the deleted features (last first, so a route's points come
// back before the route), restores the changed ones and deletes the created
// ones; redo re-creates the created ones, restores the changed ones and
// deletes the deleted ones again. The opposite step records each.
void CQuillonView::ApplyStep(CUndoItem& step, CUndoItem& opposite, bool redo)
{
    const auto restored = redo ? CUndoItem::Created : CUndoItem::Deleted;
    const auto removed = redo ? CUndoItem::Deleted : CUndoItem::Created;
    const int count = step.GetCount(restored);
    for (int n = 0; n < count && !m_pOperation->HasFailed(); ++n) {
        // A fresh object becomes the live feature under the copy's id; the
        // step keeps its copy, in case the operation fails and the step stays.
        CUserFeature* live = step.MakeFeature(restored, redo ? n : count - 1 - n);
        if (SaveFeature(live, true))
            RedisplayFeatureById(live->GetId());
        live->Release();
    }
    for (int i = 0; i < count; ++i)
        opposite.AddCopyOf(restored, step, restored, i);

    RestoreChangedCopies(step, opposite);

    PointRemovalBatch together(*this, redo ? &opposite : nullptr);
    for (int i = 0; i < step.GetCount(removed) && !m_pOperation->HasFailed(); ++i) {
        CUserFeature* live = LoadFeature(step.GetId(removed, i));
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

// The changed features are loaded together, given their saved states and
// stored as one collection: one write for the lot, as the edit that recorded
// them made it, rather than a write per feature.
void CQuillonView::RestoreChangedCopies(CUndoItem& step, CUndoItem& opposite)
{
    const int count = step.GetCount(CUndoItem::Changed);
    if (count == 0 || m_pOperation->HasFailed())
        return;
    // Each entry's tag is the position of its copy in the step.
    CDatabaseObjectCollection live(&CUserFeature::ClassInfo, m_pDocument);
    for (int i = 0; i < count; ++i)
        if (const uint32_t id = step.GetId(CUndoItem::Changed, i))
            live.SetTagAt(live.AppendId(id), i);
    live.LoadRange(0, -1);
    // A copy whose feature is gone is skipped.
    for (int n = live.GetCount() - 1; n >= 0; --n)
        if (!dynamic_cast<CUserFeature*>(live.GetEntry(n).object))
            live.RemoveAt(n);
    if (live.IsEmpty())
        return;
    // Where they are drawn now, before they change.
    RedrawFeatures(&live);
    for (int n = 0; n < live.GetCount(); ++n) {
        const ObjectEntry& entry = live.GetEntry(n);
        auto* feature = static_cast<CUserFeature*>(entry.object);
        opposite.AddChangedCopy(feature);
        CUserFeature* saved = step.MakeFeature(CUndoItem::Changed, static_cast<int>(entry.tag));
        CObjectManager* manager = feature->GetManager();
        feature->CopyFrom(saved);
        feature->SetManager(manager);
        saved->Release();
    }
    if (!SaveFeatures(&live))
        return;
    for (int n = 0; n < live.GetCount(); ++n)
        RedisplayFeature(static_cast<CUserFeature*>(live.GetEntry(n).object));
}

void CQuillonView::RedisplayFeature(CUserFeature* feature)
{
    CSourceMap* series = GetCurrentSourceMap();
    // Only a feature on the series' grid has a place on this map to go to.
    if (!feature || !series || !m_pViewPort || !feature->SetGridKind(series->GetCoordinateSystem()))
        return;
    if (feature->GetKind() != 0)
        return;
    // A point off the series' sheets is left alone: going there would only
    // say that the map has no such place, once for each point of a step.
    const CGeoPoint root = feature->GetRoot();
    if (!m_pViewPort->IsGroundPointInView(root.north, root.east) && series->SegmentExists(root.north, root.east))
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
