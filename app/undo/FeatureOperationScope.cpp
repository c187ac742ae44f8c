#include "app/undo/FeatureOperationScope.h"

#include "app/shell/QuillonDoc.h"
#include "editing/UndoItem.h"
#include "app/view/QuillonView.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/SQLiteSavepoint.h"
#include "geodata/features/UserFeature.h"
#include "platform/MessageBox.h"
#include "render/BaseQuillonViewPort.h"

#include <algorithm>
#include <sqlite3.h>
#include <unordered_map>

namespace tarnwick {

namespace {

constexpr const char* kSavepointName = "feature_operation";

// Notes come in runs for one feature (its save, its event, its row): a run
// holds it once. A later note of it adds another reference, released with
// the rest; whoever reads the list takes each feature once.
void Hold(std::vector<CUserFeature*>& list, CUserFeature* feature)
{
    if (!list.empty() && list.back() == feature)
        return;
    feature->AddRef();
    list.push_back(feature);
}

void ReleaseAll(std::vector<CUserFeature*>& list)
{
    for (CUserFeature* feature : list)
        feature->Release();
    list.clear();
}

} // namespace

FeatureOperation::FeatureOperation(CQuillonView& view)
    : m_view(view), m_usedNumbers(view.m_UsedNumbers), m_undoMark(view.m_UndoStack.GetCount()),
      m_redoMark(view.m_RedoStack.GetCount())
{
}

FeatureOperation::~FeatureOperation()
{
    // A savepoint still open here was neither committed nor rolled back by End.
    m_savepoint.reset();
    ReleaseAll(m_features);
    ReleaseAll(m_newFeatures);
}

bool FeatureOperation::BeginWrite()
{
    if (m_failed || m_rollingBack)
        return false;
    if (m_savepoint)
        return true;
    CQuillonDatabaseManager* database = m_view.m_pDocument ? m_view.m_pDocument->GetDatabaseManager() : nullptr;
    if (!database) {
        Fail("the database is not open");
        return false;
    }
    m_savepoint = database->OpenSavepoint(kSavepointName);
    if (!m_savepoint) {
        Fail(database->GetLastError());
        return false;
    }
    return true;
}

void FeatureOperation::Fail(const CStringX& reason)
{
    if (m_failed)
        return;
    m_failed = true;
    m_reason = reason.empty() ? CStringX("unknown reason") : reason;
}

void FeatureOperation::Cancel()
{
    if (m_failed)
        return;
    m_failed = true;
    m_cancelled = true;
}

void FeatureOperation::NoteFeature(CUserFeature* feature)
{
    if (!feature || m_rollingBack)
        return;
    Hold(m_features, feature);
    NoteId(feature->GetId());
}

void FeatureOperation::NoteNewId(CUserFeature* feature)
{
    if (!feature || m_rollingBack)
        return;
    Hold(m_newFeatures, feature);
    NoteFeature(feature);
}

void FeatureOperation::NoteId(uint32_t id)
{
    // Repeats are taken out when the ids are read (a rollback).
    if (id != 0 && !m_rollingBack && (m_ids.empty() || m_ids.back() != id))
        m_ids.push_back(id);
}

void FeatureOperation::NoteTakenIds(uint32_t first, int count)
{
    if (count <= 0)
        return;
    // Runs never overlap: the store hands each id out once.
    auto next = m_taken.lower_bound(first);
    if (next != m_taken.begin()) {
        auto before = std::prev(next);
        if (before->first + before->second == first) {
            before->second += static_cast<uint32_t>(count);
            return;
        }
    }
    m_taken.emplace_hint(next, first, static_cast<uint32_t>(count));
}

bool FeatureOperation::WasTaken(uint32_t id) const
{
    auto after = m_taken.upper_bound(id);
    if (after == m_taken.begin())
        return false;
    const auto& [first, count] = *std::prev(after);
    return id - first < count;
}

void FeatureOperation::NoteStep(const CUndoItem& step)
{
    for (auto list : {CUndoItem::Deleted, CUndoItem::Changed, CUndoItem::Created})
        for (int i = 0; i < step.GetCount(list); ++i)
            NoteId(step.GetId(list, i));
}

void FeatureOperation::SetAsideRedo(std::vector<std::unique_ptr<CUndoItem>> items)
{
    m_redoSetAside = true;
    for (auto& item : items)
        m_setAsideRedo.push_back(std::move(item));
}

void FeatureOperation::PrepareRouteWrite(CUserFeature& route) const
{
    const CDatabaseObjectCollection* children = route.FindChildren();
    if (!children || m_routePoints.empty())
        return;
    for (int i = 0; i < children->GetCount(); ++i)
        if (m_routePoints.writes.count(children->GetIdAt(i))) {
            route.InvalidateBounds();
            return;
        }
}

bool FeatureOperation::IsRouteBehind(uint32_t routeId, const CDatabaseObjectCollection& children,
                                     const RoutePoints& points) const
{
    const auto written = m_writtenRoutes.find(routeId);
    const uint64_t routeWrite = written == m_writtenRoutes.end() ? 0 : written->second;
    // Written after every point: none of its points can be newer.
    if (routeWrite > points.last)
        return false;
    for (int i = 0; i < children.GetCount(); ++i) {
        const auto point = points.writes.find(children.GetIdAt(i));
        if (point != points.writes.end() && point->second > routeWrite)
            return true;
    }
    return false;
}

bool FeatureOperation::RedrawAlone(int limit)
{
    if (!m_redrawWholeMap && ++m_redrawnAlone > limit)
        m_redrawWholeMap = true;
    return !m_redrawWholeMap;
}

bool FeatureOperation::End()
{
    if (!m_failed && m_savepoint && m_savepoint->Commit() != SQLITE_OK)
        Fail(m_savepoint->GetError()); // the savepoint rolled itself back
    if (!m_failed) {
        m_savepoint.reset();
        m_setAsideRedo.clear();
        return true;
    }
    Rollback();
    if (!m_cancelled)
        ShowMessageBox("The change could not be saved:\n" + std::string(m_reason), "Error", MessageButtons::Ok,
                       MessageIcon::Error);
    return false;
}

void FeatureOperation::Rollback()
{
    m_rollingBack = true;
    m_view.BeginRowBatch();
    if (m_savepoint) {
        m_savepoint->Rollback();
        m_savepoint.reset();
    }
    // The steps this operation pushed go, after naming what they copied.
    CUndoStack& undo = m_view.m_UndoStack;
    CUndoStack& redo = m_view.m_RedoStack;
    for (int i = m_undoMark; i < undo.GetCount(); ++i)
        NoteStepIdsWhileRollingBack(*undo.GetAt(i));
    for (int i = m_redoSetAside ? 0 : m_redoMark; i < redo.GetCount(); ++i)
        NoteStepIdsWhileRollingBack(*redo.GetAt(i));
    undo.Truncate(m_undoMark);
    if (m_redoSetAside) {
        redo.Clear();
        for (auto& item : m_setAsideRedo)
            redo.Push(std::move(item));
        m_setAsideRedo.clear();
    }
    redo.Truncate(m_redoMark);

    // Each id once, with the distinct live objects the operation held of it.
    std::unordered_map<uint32_t, std::vector<CUserFeature*>> live;
    for (CUserFeature* feature : m_features) {
        if (feature->GetId() == 0)
            continue;
        m_ids.push_back(feature->GetId());
        std::vector<CUserFeature*>& objects = live[feature->GetId()];
        if (std::find(objects.begin(), objects.end(), feature) == objects.end())
            objects.push_back(feature);
    }
    std::sort(m_ids.begin(), m_ids.end());
    m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
    // The file's state of them, read in batches rather than a statement each
    // (a large import stopped halfway reads back a hundred thousand). An id
    // the operation took was nobody's before it: the file holds none under it.
    std::vector<uint32_t> held;
    for (uint32_t id : m_ids)
        if (!WasTaken(id))
            held.push_back(id);
    CDatabaseObjectCollection stored(&CUserFeature::ClassInfo, nullptr);
    CQuillonDatabaseManager* database = m_view.m_pDocument ? m_view.m_pDocument->GetDatabaseManager() : nullptr;
    if (database)
        database->LoadIds(&stored, held);
    std::unordered_map<uint32_t, CUserFeature*> storedById;
    for (int i = 0; i < stored.GetCount(); ++i)
        if (auto* feature = dynamic_cast<CUserFeature*>(stored.GetEntry(i).object))
            storedById[feature->GetId()] = feature;
    // Highest first: the cache is an array in the order of the ids, and the
    // features first stored by the operation, its highest ids, leave it from
    // its end rather than each moving all after it.
    for (auto id = m_ids.rbegin(); id != m_ids.rend(); ++id) {
        const auto objects = live.find(*id);
        const auto file = storedById.find(*id);
        ReloadFeature(*id, objects == live.end() ? std::vector<CUserFeature*>() : objects->second,
                      file == storedById.end() ? nullptr : file->second);
    }
    // A feature first stored by this operation is new again.
    for (CUserFeature* feature : m_newFeatures) {
        if (m_view.m_pDocument)
            m_view.m_pDocument->RemoveFromCache(feature);
        m_view.RemoveFeatureRowById(feature->GetId());
        feature->SetId(0);
    }
    m_view.m_UsedNumbers = m_usedNumbers;
    m_view.EndRowBatch();
    if (m_view.m_pViewPort)
        m_view.m_pViewPort->LoadVisibleFeatures();
    m_view.update();
    m_rollingBack = false;
}

void FeatureOperation::NoteStepIdsWhileRollingBack(const CUndoItem& step)
{
    for (auto list : {CUndoItem::Deleted, CUndoItem::Changed, CUndoItem::Created})
        for (int i = 0; i < step.GetCount(list); ++i)
            if (step.GetId(list, i) != 0)
                m_ids.push_back(step.GetId(list, i));
}

// The file's state of the feature (null: the file holds none) goes into
// every live object of its id (those the operation held and the cached one),
// its cache entry and its row; a feature the file does not hold leaves the
// cache and the table.
void FeatureOperation::ReloadFeature(uint32_t id, std::vector<CUserFeature*> live, CUserFeature* stored)
{
    CQuillonDoc* document = m_view.m_pDocument;
    if (!document || !document->GetDatabaseManager())
        return;
    CUserFeature* cached = dynamic_cast<CUserFeature*>(document->FindCached(id));
    if (cached && std::find(live.begin(), live.end(), cached) == live.end())
        live.push_back(cached);

    if (!stored) {
        for (CUserFeature* feature : live)
            document->RemoveFromCache(feature);
        m_view.RemoveFeatureRowById(id);
    } else {
        CUserFeature* primary = live.empty() ? stored : live.front();
        for (CUserFeature* feature : live) {
            feature->CopyFrom(stored);
            feature->SetManager(document);
            feature->SetDeleted(false);
        }
        document->AddToCache(primary);
        m_view.UpdateFeatureRow(primary);
        m_view.RedrawFeature(primary);
    }
    if (cached)
        cached->Release();
}

FeatureOperationScope::FeatureOperationScope(CQuillonView& view) : m_view(view)
{
    if (!view.m_pOperation) {
        m_owned = std::make_unique<FeatureOperation>(view);
        view.m_pOperation = m_owned.get();
        view.BeginRowBatch();
    }
}

FeatureOperationScope::~FeatureOperationScope()
{
    End();
}

bool FeatureOperationScope::HasFailed() const
{
    const FeatureOperation* operation = m_owned ? m_owned.get() : m_view.m_pOperation;
    return operation && operation->HasFailed();
}

void FeatureOperationScope::Cancel()
{
    if (m_ended)
        return;
    if (FeatureOperation* operation = m_owned ? m_owned.get() : m_view.m_pOperation)
        operation->Cancel();
    End();
}

bool FeatureOperationScope::End()
{
    if (m_ended)
        return m_result;
    m_ended = true;
    if (!m_owned) {
        m_result = !HasFailed();
        return m_result;
    }
    // The routes of the points written are stored inside the operation; then
    // the rows it deleted leave the table together.
    if (!m_owned->HasFailed())
        m_view.RefreshNavRoutesOfOperation();
    m_view.EndRowBatch();
    // What the ending does to the table and the screen belongs to no operation.
    m_view.m_pOperation = nullptr;
    m_result = m_owned->End();
    // A rollback has read them again already.
    if (m_result && m_owned->WantsVisibleReload() && m_view.m_pViewPort)
        m_view.m_pViewPort->LoadVisibleFeatures();
    // Stored or put back, the features left out of the redraw are drawn as they are now.
    if (m_owned->RedrawsWholeMap() && m_view.m_pViewPort) {
        m_view.m_pViewPort->OnFeaturesChanged();
        m_view.InvalidateWindow();
    }
    if (m_owned->StoredBuiltRoute())
        m_view.ShowNavRouteDistance();
    m_owned.reset();
    return m_result;
}

} // namespace tarnwick
