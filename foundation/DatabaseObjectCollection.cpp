/*
 * Keeps an ordered list of entries, each an id with an optionally loaded, referenced object that
 * GetAt resolves lazily through the manager. Removing from the middle leaves a null slot and
 * starts a Fenwick tree of live counts, so positions still map to slots in logarithmic time.
 * Compact drops the null slots again, and the tree exists only while any remain. An id index
 * points at the first-positioned entry of each nonzero id, and Add can create duplicates.
 * Reordering operations compact, renumber the entries' slots and rebuild the index.
 */
#include "foundation/DatabaseObjectCollection.h"

#include "foundation/ByteStream.h"
#include "foundation/DatabaseObject.h"
#include "foundation/ObjectManager.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Sort resolves objects through the manager this many positions per LoadRange call.
constexpr int kSortBatch = 50;

int LowBit(int i)
{
    // The lowest set bit, which is the span of a Fenwick node: 12 (1100) gives 4, so node 12
    // covers 1-based slots 9 to 12.
    return i & -i;
}

} // namespace

CDatabaseObjectCollection::CDatabaseObjectCollection(const tarnwick::ObjectClass* elementClass,
                                                     CObjectManager* manager)
    : m_manager(manager), m_elementClass(elementClass)
{
}

CDatabaseObjectCollection::CDatabaseObjectCollection(CDatabaseObject* object)
    : m_manager(object ? object->GetManager() : nullptr),
      m_elementClass(object ? object->GetRuntimeClass() : nullptr)
{
    Add(object);
    // Set after Add, which appends one entry even for a null object (with id 0).
    m_single = true;
}

CDatabaseObjectCollection::CDatabaseObjectCollection(const CDatabaseObjectCollection& other)
{
    CopyFrom(other);
}

CDatabaseObjectCollection& CDatabaseObjectCollection::operator=(const CDatabaseObjectCollection& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CDatabaseObjectCollection::~CDatabaseObjectCollection()
{
    RemoveAll();
}

void CDatabaseObjectCollection::CopyFrom(const CDatabaseObjectCollection& other)
{
    if (this == &other)
        return;
    RemoveAll();
    m_elementClass = other.m_elementClass;
    m_manager = other.m_manager;
    m_single = other.m_single;
    for (ObjectEntry* source : other.m_slots) {
        if (!source)
            continue;
        auto* entry = new ObjectEntry;
        entry->tag = source->tag;
        CDatabaseObject* object = source->object;
        // Cached objects are shared with the source and only gain a reference.
        if (object && !object->IsCached()) {
            // An object that exists only in memory is duplicated so that the copy can change on its own.
            const tarnwick::ObjectClass* objectClass = object->GetRuntimeClass();
            CDatabaseObject* clone = objectClass ? objectClass->CreateObject() : nullptr;
            if (clone)
                clone->CopyFrom(object);
            object = clone;
            entry->id = clone ? clone->GetId() : source->id;
        } else {
            entry->id = source->id;
        }
        entry->object = object;
        if (object)
            object->AddRef();
        Append(entry);
    }
    RebuildIndex();
}

// ---- storage: slots, removed slots and the live-entry tree ----

void CDatabaseObjectCollection::BuildLiveTree()
{
    const int n = static_cast<int>(m_slots.size());
    m_liveTree.assign(static_cast<size_t>(n) + 1, 0);
    // Linear build: each node adds its own slot's live flag, then passes its total on to its
    // parent i + lowbit(i), which covers it.
    for (int i = 1; i <= n; ++i) {
        m_liveTree[static_cast<size_t>(i)] += m_slots[static_cast<size_t>(i - 1)] ? 1 : 0;
        int parent = i + LowBit(i);
        if (parent <= n)
            m_liveTree[static_cast<size_t>(parent)] += m_liveTree[static_cast<size_t>(i)];
    }
}

void CDatabaseObjectCollection::LiveTreeAdd(int slot, int delta)
{
    const int n = static_cast<int>(m_liveTree.size()) - 1;
    // Slots are 0-based and tree nodes 1-based, hence slot + 1.
    for (int i = slot + 1; i <= n; i += LowBit(i))
        m_liveTree[static_cast<size_t>(i)] += delta;
}

int CDatabaseObjectCollection::LivePrefix(int slot) const
{
    int sum = 0;
    for (int i = slot + 1; i > 0; i -= LowBit(i))
        sum += m_liveTree[static_cast<size_t>(i)];
    return sum;
}

int CDatabaseObjectCollection::LiveSelect(int position) const
{
    // The slot holding the (position + 1)-th live entry.
    const int n = static_cast<int>(m_liveTree.size()) - 1;
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    int index = 0;
    int remaining = position + 1;
    // Binary lifting keeps index the largest node whose prefix stays below remaining. Example:
    // slots A, removed, B give nodes 1, 1, 1. Position 1 needs 2. Node 2 holds 1, so index becomes
    // 2. Node 3 holds 1, which is not below 1, so slot 2 (B) is found.
    for (; step > 0; step /= 2) {
        int next = index + step;
        if (next <= n && m_liveTree[static_cast<size_t>(next)] < remaining) {
            index = next;
            remaining -= m_liveTree[static_cast<size_t>(next)];
        }
    }
    return index; // 1-based index + 1 of the found slot, minus one
}

ObjectEntry* CDatabaseObjectCollection::EntryAt(int position) const
{
    if (position < 0 || position >= GetCount())
        return nullptr;
    // Without removed slots, positions and slots coincide and no tree is kept.
    int slot = m_tombstones == 0 ? position : LiveSelect(position);
    return m_slots[static_cast<size_t>(slot)];
}

int CDatabaseObjectCollection::PositionOf(const ObjectEntry* entry) const
{
    // Live entries up to and including the slot, minus one for the entry itself.
    return m_tombstones == 0 ? entry->slot : LivePrefix(entry->slot) - 1;
}

int CDatabaseObjectCollection::Append(ObjectEntry* entry)
{
    entry->slot = static_cast<int>(m_slots.size());
    m_slots.push_back(entry);
    // The tree exists only while removed slots do, so only then does it grow with the slots.
    if (m_tombstones > 0) {
        // The new tree node covers (n - lowbit(n), n]: its own entry plus the nodes before it.
        const int n = static_cast<int>(m_slots.size());
        int below = n - LowBit(n);
        // Example: with 3 slots before, n is 4 and below is 0, so the node holds 1 plus the live
        // count of slots 0 to 2.
        m_liveTree.push_back(1 + LivePrefix(n - 2) - (below > 0 ? LivePrefix(below - 1) : 0));
    }
    return GetCount() - 1;
}

void CDatabaseObjectCollection::Renumber()
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        m_slots[i]->slot = static_cast<int>(i);
}

void CDatabaseObjectCollection::Compact()
{
    if (m_tombstones == 0)
        return;
    // Removing the nulls keeps live entries in order, so positions stay the same and only slot
    // numbers change.
    m_slots.erase(std::remove(m_slots.begin(), m_slots.end(), nullptr), m_slots.end());
    m_tombstones = 0;
    m_liveTree.clear();
    Renumber();
}

// ---- index ----

void CDatabaseObjectCollection::IndexAdd(ObjectEntry* entry)
{
    // Entries with id 0 are never indexed, and FindIndex cannot find them.
    if (entry->id == 0)
        return;
    auto [found, inserted] = m_index.emplace(entry->id, entry);
    if (inserted)
        return;
    // This flag lets IndexRemove skip its slot scan while every id is unique.
    m_mayHaveDuplicates = true;
    if (found->second != entry && PositionOf(entry) < PositionOf(found->second))
        found->second = entry; // the first position wins
}

void CDatabaseObjectCollection::IndexRemove(ObjectEntry* entry)
{
    if (entry->id == 0)
        return;
    auto found = m_index.find(entry->id);
    // A duplicate that was never the indexed entry leaves the index as it is.
    if (found == m_index.end() || found->second != entry)
        return;
    m_index.erase(found);
    // The scan below runs in slot order, which is position order, so the earliest remaining
    // duplicate takes over.
    if (!m_mayHaveDuplicates)
        return;
    // Another entry with the same id becomes the indexed one.
    for (ObjectEntry* other : m_slots)
        if (other && other != entry && other->id == entry->id) {
            m_index.emplace(other->id, other);
            break;
        }
}

void CDatabaseObjectCollection::RebuildIndex()
{
    // Compact first, because the loop below reads every slot without a null check.
    Compact();
    m_index.clear();
    m_mayHaveDuplicates = false;
    for (ObjectEntry* entry : m_slots)
        if (entry->id != 0 && !m_index.emplace(entry->id, entry).second)
            m_mayHaveDuplicates = true;
}

// ---- adding ----

int CDatabaseObjectCollection::AddId(uint32_t id)
{
    // Zero is refused with -1. An id already present returns its position, so AddId never makes
    // duplicates.
    if (id == 0)
        return -1;
    auto found = m_index.find(id);
    if (found != m_index.end())
        return PositionOf(found->second);
    return AppendId(id);
}

int CDatabaseObjectCollection::AppendId(uint32_t id)
{
    auto* entry = new ObjectEntry;
    entry->id = id;
    int position = Append(entry);
    IndexAdd(entry);
    return position;
}

void CDatabaseObjectCollection::AddIds(const std::vector<uint32_t>& ids)
{
    for (uint32_t id : ids)
        AddId(id);
}

void CDatabaseObjectCollection::AddIdsFrom(const CDatabaseObjectCollection& other)
{
    for (ObjectEntry* entry : other.m_slots)
        if (entry)
            AddId(entry->id);
}

void CDatabaseObjectCollection::AddIdList(const CStringX& ids)
{
    // Splits at commas, trims each part and skips empty ones: "5,,7" adds 5 and 7. The <= runs the
    // loop once more for the part after the last comma.
    size_t start = 0;
    while (start <= ids.size()) {
        size_t comma = ids.find(',', start);
        if (comma == std::string::npos)
            comma = ids.size();
        CStringX part(std::string_view(ids).substr(start, comma - start));
        if (!part.Trim().empty())
            AddId(part.ToUInt());
        start = comma + 1;
    }
}

int CDatabaseObjectCollection::Add(CDatabaseObject* object)
{
    auto* entry = new ObjectEntry;
    entry->id = object ? object->GetId() : 0;
    entry->object = object;
    if (object) {
        object->AddRef();
        if (m_manager)
            object->SetManager(m_manager);
    }
    int position = Append(entry);
    IndexAdd(entry);
    return position;
}

void CDatabaseObjectCollection::InsertAfter(int position, CDatabaseObject* object)
{
    Compact();
    if (object) {
        auto* entry = new ObjectEntry;
        entry->id = object->GetId();
        entry->object = object;
        object->AddRef();
        if (m_manager)
            object->SetManager(m_manager);
        // After compaction the slot equals the position. The clamp puts position -1 at the front
        // and anything past the end at the end.
        size_t at = static_cast<size_t>(std::clamp(position + 1, 0, GetCount()));
        m_slots.insert(m_slots.begin() + static_cast<std::ptrdiff_t>(at), entry);
        Renumber();
    }
    RebuildIndex();
}

// ---- access ----

CDatabaseObject* CDatabaseObjectCollection::GetAt(int position)
{
    ObjectEntry* entry = EntryAt(position);
    if (!entry)
        return nullptr;
    // Only an entry with a nonzero id and no object is resolved, and the loaded object stays in
    // the entry for later calls.
    if (!entry->object && m_manager && entry->id != 0)
        entry->object = m_manager->GetObject(m_elementClass, entry->id); // keeps GetObject's reference
    return entry->object;
}

ObjectEntry& CDatabaseObjectCollection::GetEntry(int position) const
{
    ObjectEntry* entry = EntryAt(position);
    if (!entry)
        throw std::out_of_range("collection position out of range");
    return *entry;
}

int CDatabaseObjectCollection::FindIndex(uint32_t id) const
{
    auto found = m_index.find(id);
    return found == m_index.end() ? -1 : PositionOf(found->second);
}

CDatabaseObject* CDatabaseObjectCollection::FindById(uint32_t id)
{
    int position = FindIndex(id);
    return position < 0 ? nullptr : GetAt(position);
}

void CDatabaseObjectCollection::SetAt(int position, CDatabaseObject* object)
{
    ObjectEntry& entry = GetEntry(position);
    // The new object gains its reference before the old one loses its own, which keeps it alive
    // when both are the same object. The entry's id and the index stay as they were.
    if (object)
        object->AddRef();
    CDatabaseObject* old = entry.object;
    entry.object = object;
    if (old)
        old->Release();
}

void CDatabaseObjectCollection::SetIdAt(int position, uint32_t id)
{
    ObjectEntry& entry = GetEntry(position);
    // Leaves the index under the old id before the change, then goes back in under the new one.
    IndexRemove(&entry);
    entry.id = id;
    IndexAdd(&entry);
    if (entry.object)
        entry.object->SetId(id);
}

CStringX CDatabaseObjectCollection::GetIdListRange(int first, int last) const
{
    CStringX text;
    if (!ClampRange(first, last))
        return text;
    for (int i = first; i <= last; ++i) {
        uint32_t id = EntryAt(i)->id;
        // Entries with id 0 are left out of this list.
        if (id == 0)
            continue;
        if (!text.empty())
            text += ",";
        text += CStringX(id);
    }
    return text;
}

CStringX CDatabaseObjectCollection::GetIdList() const
{
    CStringX text;
    for (ObjectEntry* entry : m_slots) {
        if (!entry)
            continue;
        if (!text.empty())
            text += ",";
        text += CStringX(entry->id);
    }
    return text;
}

// ---- removing and unloading ----

void CDatabaseObjectCollection::RemoveAt(int position)
{
    ObjectEntry* entry = EntryAt(position);
    if (!entry)
        return;
    IndexRemove(entry);
    const int slot = entry->slot;
    // The last slot is popped rather than marked, and so are any removed slots this uncovers. A
    // Fenwick node depends only on earlier slots, so popping tree nodes along with them keeps the
    // rest correct.
    if (slot + 1 == static_cast<int>(m_slots.size())) {
        m_slots.pop_back();
        if (m_tombstones > 0)
            m_liveTree.pop_back();
        // Removed slots at the end need no keeping either.
        while (!m_slots.empty() && !m_slots.back()) {
            m_slots.pop_back();
            m_liveTree.pop_back();
            --m_tombstones;
        }
        // No removed slots are left, so the tree is dropped and positions equal slots again.
        if (m_tombstones == 0)
            m_liveTree.clear();
    } else {
        if (m_tombstones == 0)
            BuildLiveTree();
        m_slots[static_cast<size_t>(slot)] = nullptr;
        ++m_tombstones;
        LiveTreeAdd(slot, -1);
        // Compacting once removed slots outnumber live ones means at most half of the slots are
        // ever removed ones.
        if (m_tombstones > GetCount())
            Compact();
    }
    // The entry has left the collection before its reference goes, since Release may delete the
    // object.
    if (entry->object)
        entry->object->Release();
    delete entry;
}

void CDatabaseObjectCollection::Remove(CDatabaseObject* object)
{
    if (!object)
        return;
    int position = FindIndex(object->GetId());
    if (position >= 0)
        RemoveAt(position);
}

void CDatabaseObjectCollection::RemoveAll()
{
    std::vector<ObjectEntry*> entries;
    // The collection is already empty when each Release runs.
    entries.swap(m_slots);
    m_index.clear();
    m_liveTree.clear();
    m_tombstones = 0;
    m_mayHaveDuplicates = false;
    for (ObjectEntry* entry : entries) {
        if (!entry)
            continue;
        if (entry->object)
            entry->object->Release();
        delete entry;
    }
}

void CDatabaseObjectCollection::UnloadAt(int position)
{
    ObjectEntry& entry = GetEntry(position);
    if (CDatabaseObject* object = entry.object) {
        // Cleared before Release, which may delete the object. The entry keeps its id, so GetAt
        // can load the object again.
        entry.object = nullptr;
        object->Release();
    }
}

void CDatabaseObjectCollection::UnloadRange(int first, int last)
{
    if (!ClampRange(first, last))
        return;
    for (int i = first; i <= last; ++i)
        UnloadAt(i);
}

void CDatabaseObjectCollection::RemoveUnresolved()
{
    Compact();
    auto kept = m_slots.begin();
    for (ObjectEntry* entry : m_slots) {
        // Entries without a loaded object are deleted outright, since they hold no reference to
        // release.
        if (entry->object)
            *kept++ = entry;
        else
            delete entry;
    }
    m_slots.erase(kept, m_slots.end());
    Renumber();
    RebuildIndex();
}

// ---- bulk operations ----

bool CDatabaseObjectCollection::ClampRange(int& first, int& last) const
{
    const int count = GetCount();
    // A negative or too large last means the final position, and a negative first means the first:
    // with 5 entries, (-3, -1) becomes (0, 4). Returns false for an empty range.
    if (last < 0 || last >= count)
        last = count - 1;
    if (first < 0)
        first = 0;
    return first <= last;
}

void CDatabaseObjectCollection::LoadRange(int first, int last)
{
    if (m_manager)
        m_manager->LoadRange(this, first, last);
}

void CDatabaseObjectCollection::Sort(const Comparator& before)
{
    // Loads every object in batches, then drops those that could not be loaded, because the
    // comparator is given the objects.
    for (int start = 0; start < GetCount(); start += kSortBatch)
        LoadRange(start, start + kSortBatch - 1);
    RemoveUnresolved();
    // Stable, so objects the comparator finds equal keep their order.
    std::stable_sort(m_slots.begin(), m_slots.end(),
                     [&](const ObjectEntry* a, const ObjectEntry* b) { return before(a->object, b->object); });
    Renumber();
    RebuildIndex();
}

void CDatabaseObjectCollection::Reverse()
{
    // Compacting first makes reversing the slots reverse the positions.
    Compact();
    std::reverse(m_slots.begin(), m_slots.end());
    Renumber();
    RebuildIndex();
}

void CDatabaseObjectCollection::SetManager(CObjectManager* manager)
{
    m_manager = manager;
    for (ObjectEntry* entry : m_slots)
        if (entry && entry->object)
            entry->object->SetManager(manager);
}

// ---- stream forms ----

void CDatabaseObjectCollection::ReadObjectRecords(IStreamReader& reader, bool throughLoad)
{
    RemoveAll();
    int32_t count = reader.ReadInt32();
    // Every record holds at least its id, so a count beyond the bytes left is corrupt data.
    for (int32_t i = 0; i < count && reader.GetRemaining() >= 4; ++i) {
        CDatabaseObject* object = m_elementClass ? m_elementClass->CreateObject() : nullptr;
        // A class that cannot create objects ends the read, and the records read so far are kept.
        if (!object)
            break;
        // Both read one record; LoadFromStream calls Read unless a subclass overrides it.
        if (throughLoad)
            object->LoadFromStream(reader);
        else
            object->Read(reader);
        object->SetManager(m_manager);
        Add(object);
    }
    RebuildIndex();
}

void CDatabaseObjectCollection::ReadObjects(IStreamReader& reader)
{
    ReadObjectRecords(reader, false);
}

void CDatabaseObjectCollection::LoadObjectsFromStream(IStreamReader& reader)
{
    ReadObjectRecords(reader, true);
}

void CDatabaseObjectCollection::WriteObjects(CByteStream& stream)
{
    // The count comes first, so it is patched once the resolvable records are written.
    int32_t countAt = stream.GetPosition();
    stream.WriteInt32(0);
    int32_t written = 0;
    // GetAt loads unresolved entries through the manager. Entries it cannot resolve are left out
    // of both the records and the count.
    for (int i = 0; i < GetCount(); ++i)
        if (CDatabaseObject* object = GetAt(i)) {
            object->Write(stream);
            ++written;
        }
    int32_t end = stream.GetPosition();
    stream.SetPosition(countAt);
    stream.WriteInt32(written);
    stream.SetPosition(end);
}

void CDatabaseObjectCollection::SaveObjectsToStream(CByteStream& stream) const
{
    // Unlike WriteObjects, this writes only objects that are already loaded and loads nothing.
    int32_t resolved = 0;
    for (ObjectEntry* entry : m_slots)
        if (entry && entry->object)
            ++resolved;
    stream.WriteInt32(resolved);
    for (ObjectEntry* entry : m_slots)
        if (entry && entry->object)
            entry->object->SaveToStream(stream);
}

void CDatabaseObjectCollection::ReadIds(IStreamReader& reader)
{
    int32_t count = reader.ReadInt32();
    // AddId skips ids already present, and the collection is not emptied first, so this merges.
    for (int32_t i = 0; i < count && reader.GetRemaining() >= 4; ++i)
        AddId(static_cast<uint32_t>(reader.ReadInt32()));
}

void CDatabaseObjectCollection::WriteIds(CByteStream& stream) const
{
    stream.WriteInt32(GetCount());
    for (ObjectEntry* entry : m_slots)
        if (entry)
            stream.WriteInt32(static_cast<int32_t>(entry->id));
}

int CDatabaseObjectCollection::GetSerializedSize() const
{
    // Counts only loaded objects and adds no count field.
    int size = 0;
    for (ObjectEntry* entry : m_slots)
        if (entry && entry->object)
            size += entry->object->GetSerializedSize();
    return size;
}
