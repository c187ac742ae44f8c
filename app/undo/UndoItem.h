// CUndoItem: one undo or redo step of user-feature edits: its kind, the text
// the Edit menu shows after the kind's name, and copies of the features the
// recorded operation deleted, changed (as they were before) and created.
#pragma once

#include "foundation/StringX.h"

#include <cstddef>
#include <memory>

class CDatabaseObjectCollection;
class CUserFeature;

// The kinds of step; UndoKindName gives the word the menu shows.
enum UndoKind : int {
    ukNone = 0,
    ukDelete = 1,
    ukMove = 2,
    ukDraw = 3,
    ukEdit = 4,
    ukNew = 5,
    ukSplit = 6,
    ukAddWaypoint = 7,
    ukNavRouteFromTrack = 8,
    ukImport = 9,
    ukJoin = 10,
    ukRemoveExcessPoints = 11,
};
constexpr int kUndoKindCount = 12;

// "delete", "move" ... "remove excess points"; empty for kind 0 and unknown kinds.
const char* UndoKindName(int kind);

class CUndoItem {
public:
    CUndoItem(const CStringX& description, int kind);
    ~CUndoItem();
    CUndoItem(const CUndoItem&) = delete;
    CUndoItem& operator=(const CUndoItem&) = delete;

    int GetKind() const { return m_kind; }
    const CStringX& GetDescription() const { return m_description; }

    // A copy of the feature as it is now: every setting, its id, and the
    // children of a navigation route by id only where they have one.
    static std::unique_ptr<CUserFeature> MakeCopy(CUserFeature& feature);

    void AddDeletedCopy(CUserFeature* feature);
    // Every feature of the collection that loads.
    void AddDeletedCopies(CDatabaseObjectCollection* collection);
    // Only the first copy of an id is kept: it holds the state before the
    // whole operation, which a later copy of the same feature no longer does.
    void AddChangedCopy(CUserFeature* feature);
    // Takes a copy made earlier (MakeCopy), with the same first-copy rule.
    void AddChangedCopy(std::unique_ptr<CUserFeature> copy);
    void AddCreatedCopy(CUserFeature* feature);
    // Every feature of the collection that loads, each loaded in turn.
    void AddCreatedCopies(CDatabaseObjectCollection* collection);

    CDatabaseObjectCollection& GetDeleted() { return *m_deleted; }
    CDatabaseObjectCollection& GetChanged() { return *m_changed; }
    CDatabaseObjectCollection& GetCreated() { return *m_created; }
    const CDatabaseObjectCollection& GetDeleted() const { return *m_deleted; }
    const CDatabaseObjectCollection& GetChanged() const { return *m_changed; }
    const CDatabaseObjectCollection& GetCreated() const { return *m_created; }
    bool IsEmpty() const;

    // Bytes the step holds in its copies, as the undo stacks count them.
    size_t GetHeldBytes() const;

private:
    static void Append(CDatabaseObjectCollection& collection, std::unique_ptr<CUserFeature> copy);

    CStringX m_description;
    int m_kind;
    std::unique_ptr<CDatabaseObjectCollection> m_deleted;
    std::unique_ptr<CDatabaseObjectCollection> m_changed;
    std::unique_ptr<CDatabaseObjectCollection> m_created;
};
