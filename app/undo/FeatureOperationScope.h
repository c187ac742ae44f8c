// The operation scope of user-feature edits: everything that one user action
// stores (saves, deletes, new ids) is written in one savepoint opened at the
// first write, so that no transaction waits on a dialog. Scopes nest and the
// outermost ends the savepoint. When a write fails, the rest of the operation
// writes nothing, the savepoint is rolled back, every feature the operation
// touched is read back from the file into its live object, the cache and its
// row (or dropped when the file has none), the automatic numbers and the undo
// and redo steps are put back as they were, and one "Error" box tells why.
// An operation the user stops is put back the same way, without a box.
#pragma once

#include "foundation/StringX.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class CDatabaseObjectCollection;
class CQuillonView;
class CUndoItem;
class CUserFeature;

namespace tarnwick {

class SQLiteSavepoint;

// The state of one outermost scope, kept by the view while it runs.
class FeatureOperation {
public:
    explicit FeatureOperation(CQuillonView& view);
    ~FeatureOperation();
    FeatureOperation(const FeatureOperation&) = delete;
    FeatureOperation& operator=(const FeatureOperation&) = delete;

    // Opens the savepoint at the first write; false when the operation has
    // failed already or no savepoint could be opened (the operation fails then).
    bool BeginWrite();
    // A write was refused: the operation fails with the manager's reason.
    void Fail(const CStringX& reason);
    bool HasFailed() const { return m_failed; }
    const CStringX& GetFailure() const { return m_reason; }
    // The user stopped the operation: it writes nothing more, and its end
    // puts everything back as a failure does, without a word of its own
    // (whoever asked to stop says so). A failure before it still reports.
    void Cancel();

    // What a failure must put back: the feature (a reference is held until
    // the end), a feature given a new id inside the operation, an id alone.
    void NoteFeature(CUserFeature* feature);
    void NoteNewId(CUserFeature* feature);
    void NoteId(uint32_t id);
    // Ids handed out inside the operation: a feature inserted under one is new.
    void NoteTakenIds(uint32_t first, int count);
    bool WasTaken(uint32_t id) const;
    // The ids of every copy of the step (a step the operation applies).
    void NoteStep(const CUndoItem& step);
    // The redo steps that a new step cleared: deleted once the operation is stored.
    void SetAsideRedo(std::vector<std::unique_ptr<CUndoItem>> items);
    bool IsRollingBack() const { return m_rollingBack; }
    // The viewport's visible features are read again once the operation ends.
    void RequestVisibleReload() { m_reloadVisible = true; }
    bool WantsVisibleReload() const { return m_reloadVisible; }
    // The routes holding the point are brought up to date once, before the
    // operation is stored, however many of their points it wrote; a route
    // the operation wrote after the point holds it as it is already.
    void NoteRoutePoint(uint32_t id) { m_routePoints.last = m_routePoints.writes[id] = ++m_writes; }
    // The points written, each with when it was last written.
    struct RoutePoints {
        std::unordered_map<uint32_t, uint64_t> writes;
        uint64_t last = 0;
        bool empty() const { return writes.empty(); }
    };
    RoutePoints TakeRoutePoints() { return std::exchange(m_routePoints, {}); }
    // A route about to be written: a route that holds a point written before
    // takes its extent from its points as they are now, as a refresh would.
    void PrepareRouteWrite(CUserFeature& route) const;
    void NoteRouteWritten(uint32_t id) { m_writtenRoutes[id] = ++m_writes; }
    // Whether the route holds one of the points written after the route was.
    bool IsRouteBehind(uint32_t routeId, const CDatabaseObjectCollection& children, const RoutePoints& points) const;
    // Whether a feature the operation redraws is measured and repainted on
    // its own (the first so many), or left to a repaint of the whole map
    // when the operation ends (past them, or once a collection asked for it).
    bool RedrawAlone(int limit);
    void RequestWholeMapRedraw() { m_redrawWholeMap = true; }
    bool RedrawsWholeMap() const { return m_redrawWholeMap; }
    // The route being built was stored: the distance display follows it once
    // the operation has ended, stored or put back.
    void NoteBuiltRouteStored() { m_builtRouteStored = true; }
    bool StoredBuiltRoute() const { return m_builtRouteStored; }

    // Commits, or after a failure rolls back and reports; true when stored.
    bool End();

private:
    void Rollback();
    void NoteStepIdsWhileRollingBack(const CUndoItem& step);
    // The file's state of the feature (null: none) into the live objects of its id.
    void ReloadFeature(uint32_t id, std::vector<CUserFeature*> live, CUserFeature* stored);

    CQuillonView& m_view;
    std::unique_ptr<SQLiteSavepoint> m_savepoint;
    bool m_failed = false;
    bool m_cancelled = false;
    bool m_rollingBack = false;
    bool m_reloadVisible = false;
    bool m_builtRouteStored = false;
    bool m_redrawWholeMap = false;
    int m_redrawnAlone = 0;
    CStringX m_reason;
    // The ids a failure reads back, repeats allowed.
    std::vector<uint32_t> m_ids;
    // A reference for each entry; a feature may be held more than once.
    std::vector<CUserFeature*> m_features;
    std::vector<CUserFeature*> m_newFeatures;
    RoutePoints m_routePoints;
    std::unordered_map<uint32_t, uint64_t> m_writtenRoutes;
    // Counts the writes of route points and routes, to order them.
    uint64_t m_writes = 0;
    std::vector<uint32_t> m_usedNumbers;
    // The ids taken, as runs by their first id: an import takes one for
    // each point of its routes, one after another, which make one run.
    std::map<uint32_t, uint32_t> m_taken;
    int m_undoMark;
    int m_redoMark;
    bool m_redoSetAside = false;
    std::vector<std::unique_ptr<CUndoItem>> m_setAsideRedo;
};

// Opened on the stack around one user action (and by every commit operation
// of the view on its own); the outermost one ends the operation when it goes.
class FeatureOperationScope {
public:
    explicit FeatureOperationScope(CQuillonView& view);
    ~FeatureOperationScope();
    FeatureOperationScope(const FeatureOperationScope&) = delete;
    FeatureOperationScope& operator=(const FeatureOperationScope&) = delete;

    bool IsOutermost() const { return m_owned != nullptr; }
    bool HasFailed() const;
    // The outermost scope ends the operation here (committing or rolling
    // back); an inner one only answers. True when nothing failed.
    bool End();
    // Stops the whole operation (FeatureOperation::Cancel) and ends the scope.
    void Cancel();

private:
    CQuillonView& m_view;
    std::unique_ptr<FeatureOperation> m_owned;
    bool m_ended = false;
    bool m_result = true;
};

} // namespace tarnwick
