// CUndoItem: one undo or redo step of user-feature edits: its kind, the text
// the Edit menu shows after the kind's name, and copies of the features the
// recorded operation deleted, changed (as they were before) and created.
// A copy is kept as the feature's stored record, a few times smaller than the
// feature object; a navigation route, whose stored points are named by id
// (which its record cannot hold), is kept as a feature object.
#pragma once

#include "foundation/StringX.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CByteStream;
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
    // The three lists of copies.
    enum CopyList : int { Deleted = 0, Changed = 1, Created = 2 };

    CUndoItem(const CStringX& description, int kind);
    ~CUndoItem();
    CUndoItem(const CUndoItem&) = delete;
    CUndoItem& operator=(const CUndoItem&) = delete;

    int GetKind() const { return m_kind; }
    const CStringX& GetDescription() const { return m_description; }

    // A copy of the feature as it is now: every setting, its id, and the
    // points of a navigation route by id only where they have one; it answers
    // to no document.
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
    // The same, from the record the feature was just stored as (a navigation
    // route is copied as an object all the same).
    void AddCreatedCopy(CUserFeature* feature, const CByteStream& record);
    // Every feature of the collection that loads, each loaded in turn.
    void AddCreatedCopies(CDatabaseObjectCollection* collection);

    int GetCount(CopyList list) const { return static_cast<int>(m_lists[list].size()); }
    uint32_t GetId(CopyList list, int index) const { return At(list, index).id; }
    // A new feature holding the copy, with one reference for the caller.
    CUserFeature* MakeFeature(CopyList list, int index) const;
    // Appends a copy of another step's copy.
    void AddCopyOf(CopyList list, const CUndoItem& other, CopyList otherList, int index);
    bool IsEmpty() const;

    // Bytes the step holds in its copies, as the undo stacks count them.
    size_t GetHeldBytes() const;

private:
    struct Copy {
        uint32_t id = 0;
        std::string record;                  // the stored record, or empty for an object
        std::unique_ptr<CUserFeature> route; // a navigation route's copy
    };
    const Copy& At(CopyList list, int index) const { return m_lists[list][static_cast<size_t>(index)]; }
    static Copy CopyOf(CUserFeature& feature);
    void Append(CopyList list, Copy copy);
    // A copy of every feature of the collection that loads.
    void AppendAll(CopyList list, CDatabaseObjectCollection* collection);

    CStringX m_description;
    int m_kind;
    std::vector<Copy> m_lists[3];
    // The ids of the changed copies, for the first-copy rule.
    std::unordered_set<uint32_t> m_changedIds;
};
