// CDatabaseObjectCollection: an ordered list of object ids of one class whose
// objects are resolved lazily through a manager, with an index from id to
// position. Each resolved entry holds one reference on its object.
#pragma once

#include "foundation/ClassRegistry.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CByteStream;
class CDatabaseObject;
class CObjectManager;
class IStreamReader;

struct ObjectEntry {
    uint32_t id = 0;       // 0 for an object that has no id yet
    intptr_t tag = 0;      // free for the caller (an import keeps a feature pointer here)
    CDatabaseObject* object = nullptr; // resolved object with one reference, or null

private:
    friend class CDatabaseObjectCollection;
    int slot = 0; // place in the collection's storage
};

class CDatabaseObjectCollection {
public:
    using Comparator = std::function<bool(CDatabaseObject* first, CDatabaseObject* second)>;

    CDatabaseObjectCollection(const tarnwick::ObjectClass* elementClass, CObjectManager* manager);
    // Built around one object: its class and manager, the object as the only entry.
    explicit CDatabaseObjectCollection(CDatabaseObject* object);
    CDatabaseObjectCollection(const CDatabaseObjectCollection& other);
    CDatabaseObjectCollection& operator=(const CDatabaseObjectCollection& other);
    virtual ~CDatabaseObjectCollection();

    // Shares cached (and unresolved) entries and clones objects that exist only
    // in memory; tags are kept either way.
    void CopyFrom(const CDatabaseObjectCollection& other);

    int GetCount() const { return static_cast<int>(m_slots.size()) - m_tombstones; }
    bool IsEmpty() const { return GetCount() == 0; }
    CObjectManager* GetManager() const { return m_manager; }
    const tarnwick::ObjectClass* GetElementClass() const { return m_elementClass; }
    bool IsSingle() const { return m_single; }

    // Adding. AddId: -1 for id 0, the position of an id already present, else
    // the position of a new unresolved entry. AppendId skips the look-up.
    int AddId(uint32_t id);
    int AppendId(uint32_t id);
    void AddIds(const std::vector<uint32_t>& ids);
    void AddIdsFrom(const CDatabaseObjectCollection& other);
    void AddIdList(const CStringX& ids);
    // Appends the object (null allowed) with one reference; no duplicate test.
    int Add(CDatabaseObject* object);
    // Inserts a non-null object directly after the position (-1: at the front).
    void InsertAfter(int position, CDatabaseObject* object);

    // Access. GetAt resolves an unresolved entry through the manager; the
    // pointer is borrowed and stays valid while the entry holds it.
    CDatabaseObject* GetAt(int position);
    // Throws std::out_of_range outside 0 .. count - 1.
    ObjectEntry& GetEntry(int position) const;
    uint32_t GetIdAt(int position) const { return GetEntry(position).id; }
    intptr_t GetTagAt(int position) const { return GetEntry(position).tag; }
    void SetTagAt(int position, intptr_t tag) { GetEntry(position).tag = tag; }
    int FindIndex(uint32_t id) const;
    CDatabaseObject* FindById(uint32_t id);
    void SetAt(int position, CDatabaseObject* object);
    void SetIdAt(int position, uint32_t id);
    CStringX GetIdListRange(int first, int last) const;
    CStringX GetIdList() const;

    // Removing and unloading.
    void RemoveAt(int position);
    void Remove(CDatabaseObject* object);
    void RemoveAll();
    void UnloadAt(int position);
    void UnloadRange(int first, int last);
    void RemoveUnresolved();

    // Bulk operations.
    void LoadRange(int first, int last);
    // Resolves everything in batches of 50, drops what cannot be resolved and
    // sorts stably (the comparator says whether the first belongs before the second).
    void Sort(const Comparator& before);
    void Reverse();
    void SetManager(CObjectManager* manager);
    void RebuildIndex();

    // Stream forms: an int32 count, then object records or uint32 ids.
    void ReadObjects(IStreamReader& reader);
    void LoadObjectsFromStream(IStreamReader& reader);
    void WriteObjects(CByteStream& stream);
    void SaveObjectsToStream(CByteStream& stream) const;
    void ReadIds(IStreamReader& reader);
    void WriteIds(CByteStream& stream) const;
    int GetSerializedSize() const;

    // Turns first..last (last of -1 or past the end: the last entry) into a
    // valid range; false when it holds no entry.
    bool ClampRange(int& first, int& last) const;

private:
    ObjectEntry* EntryAt(int position) const;
    int PositionOf(const ObjectEntry* entry) const;
    int Append(ObjectEntry* entry);
    void IndexAdd(ObjectEntry* entry);
    void IndexRemove(ObjectEntry* entry);
    void Compact();
    void Renumber();
    void ReadObjectRecords(IStreamReader& reader, bool throughLoad);
    // Live-entry counts over the slots, kept only while removed slots remain.
    void BuildLiveTree();
    void LiveTreeAdd(int slot, int delta);
    int LivePrefix(int slot) const; // live slots in 0 .. slot
    int LiveSelect(int position) const;

    bool m_single = false;
    CObjectManager* m_manager = nullptr;
    const tarnwick::ObjectClass* m_elementClass = nullptr;
    // Removed entries leave null slots behind until the next compaction, so
    // that removing one by one costs no shifting of positions.
    std::vector<ObjectEntry*> m_slots;
    int m_tombstones = 0;
    std::vector<int> m_liveTree;
    std::map<uint32_t, ObjectEntry*> m_index; // first entry of each non-zero id
    bool m_mayHaveDuplicates = false;
};
