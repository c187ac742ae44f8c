/*
 * Keeps a cache of database objects as CacheEntry records sorted by id in m_cache, guarded by
 * m_lock, and hands out cached objects with an added reference through FindCached. The loading
 * paths (FindOrLoad, ResolveFromCacheAndDatabase, MergeIntoCache) fill the cache from a
 * CDatabaseManager, and the storing paths add saved objects to it. Deleted objects stay cached but
 * are hidden from lookups. PurgeCache and StopKeeperThread detach entries, and the keeper thread
 * waits for the stop signal before purging.
 */
#include "foundation/ObjectManager.h"

#include "foundation/DatabaseManager.h"
#include "foundation/DatabaseObject.h"
#include "foundation/DatabaseObjectCollection.h"

#include <algorithm>

CObjectManager::CObjectManager() : m_owningThread(std::this_thread::get_id())
{
}

CObjectManager::~CObjectManager()
{
    StopKeeperThread();
}

// Does nothing here.
void CObjectManager::LoadRange(CDatabaseObjectCollection*, int, int)
{
}

void CObjectManager::LoadCollection(CDatabaseObjectCollection* collection)
{
    LoadRange(collection, 0, -1);
}

void CObjectManager::ReloadCollection(CDatabaseObjectCollection* collection, const std::vector<uint32_t>& ids)
{
    if (!collection)
        return;
    // The ids are filled and the manager set before loading, so the load works on the new ids
    // under this manager.
    collection->RemoveAll();
    collection->AddIds(ids);
    collection->SetManager(this);
    LoadCollection(collection);
}

void CObjectManager::AttachCollection(CDatabaseObjectCollection* collection)
{
    if (!collection)
        return;
    // The collection receives every cached id, deleted entries included.
    AddCachedIds(collection);
    collection->SetManager(this);
}

// Always null here; GetObjectCopy and GetObjectName then return null or an empty name.
CDatabaseObject* CObjectManager::GetObject(const tarnwick::ObjectClass*, uint32_t)
{
    return nullptr;
}

bool CObjectManager::OnObjectEvent(CDatabaseObject*, int)
{
    return true;
}

int CObjectManager::ResolveFromCacheAndDatabase(CDatabaseManager* database, CDatabaseObjectCollection* collection,
                                                int first, int last)
{
    // Returns the number of ids asked of the database, not the number it found; it returns 0 when
    // nothing was missing, when there is no database or when ClampRange rejects the range.
    if (!collection || !collection->ClampRange(first, last))
        return 0;
    std::vector<uint32_t> missing;
    for (int i = first; i <= last; ++i) {
        const ObjectEntry& entry = collection->GetEntry(i);
        // Entries that already hold an object, or whose id is 0, need no lookup.
        if (entry.object || entry.id == 0)
            continue;
        if (CDatabaseObject* cached = FindCached(entry.id)) {
            collection->SetAt(i, cached); // the entry takes its own reference
            // FindCached added a reference for this call, and SetAt took its own.
            cached->Release();
        } else {
            missing.push_back(entry.id);
        }
    }
    if (missing.empty() || !database)
        return 0;
    // MergeIntoCache swaps into this temporary collection any object already cached, so the second
    // pass installs the cached instance and not a duplicate.
    CDatabaseObjectCollection loaded(collection->GetElementClass(), nullptr);
    database->LoadIds(&loaded, missing);
    MergeIntoCache(&loaded);
    for (int i = first; i <= last; ++i) {
        const ObjectEntry& entry = collection->GetEntry(i);
        if (entry.object || entry.id == 0)
            continue;
        int position = loaded.FindIndex(entry.id);
        // Ids the database did not return leave their entries empty.
        if (position < 0)
            continue;
        CDatabaseObject* object = loaded.GetEntry(position).object;
        collection->SetAt(i, object);
        object->SetManager(this);
    }
    return static_cast<int>(missing.size());
}

CDatabaseObject* CObjectManager::FindOrLoad(CDatabaseManager* database, const tarnwick::ObjectClass* objectClass,
                                            uint32_t id)
{
    if (id == 0)
        return nullptr;
    // The object comes back with a reference already added for the caller.
    if (CDatabaseObject* cached = FindCached(id))
        return cached;
    CDatabaseObject* object = database ? database->LoadObject(objectClass, id) : nullptr;
    if (object)
        AddToCache(object); // loaded with the caller's one reference
    return object;
}

bool CObjectManager::StoreAndCache(CDatabaseManager* database, CDatabaseObject* object, int kind)
{
    if (!object || !database || !database->SaveObject(object, kind))
        return false;
    // A deleted object stays in the cache but is marked, so FindCached skips it and a later load
    // of the same id replaces it.
    if (kind == ObjectDeleted)
        object->SetDeleted(true);
    else if (!object->IsCached())
        AddToCache(object);
    return true;
}

bool CObjectManager::StoreAllAndCache(CDatabaseManager* database, CDatabaseObjectCollection* collection,
                                      const std::function<void(CDatabaseObject&, const CByteStream&)>& sink)
{
    if (!collection || !database || !database->SaveCollection(collection, sink))
        return false;
    for (int i = 0; i < collection->GetCount(); ++i) {
        CDatabaseObject* object = collection->GetEntry(i).object;
        if (object && !object->IsCached())
            AddToCache(object);
    }
    return true;
}

bool CObjectManager::FindCacheIndex(uint32_t id, int& index) const
{
    // AddToCache and MergeIntoCache already hold m_lock when they reach here, so the lock must
    // allow the same thread to take it again.
    CSectionLock lock(m_lock);
    const auto place = std::lower_bound(m_cache.begin(), m_cache.end(), id,
                                        [](const CacheEntry& entry, uint32_t wanted) { return entry.id < wanted; });
    // When the id is absent, index is the place to insert it: with ids {3,7,9} and id 8, index is
    // 2 and the result is false.
    index = static_cast<int>(place - m_cache.begin());
    return place != m_cache.end() && place->id == id;
}

void CObjectManager::Detach(CDatabaseObject* object, bool keepManager)
{
    // DetachFromCache decides whether the object dies now; keepManager is true when an entry is
    // replaced or removed and false when it is purged or stopped.
    if (object->DetachFromCache(keepManager))
        delete object;
}

void CObjectManager::AddToCache(CDatabaseObject* object)
{
    if (!object)
        return;
    CSectionLock lock(m_lock);
    int index = 0;
    if (FindCacheIndex(object->GetId(), index)) {
        CDatabaseObject* old = m_cache[static_cast<size_t>(index)].object;
        m_cache[static_cast<size_t>(index)].object = object;
        // Adding the same object again changes nothing; a different object under the same id
        // replaces the old one, which is detached.
        if (old != object)
            Detach(old, true);
    } else {
        // Inserting at the found index keeps m_cache in ascending id order.
        m_cache.insert(m_cache.begin() + index, CacheEntry{object->GetId(), object});
    }
    object->MarkCached();
    object->SetManager(this);
}

void CObjectManager::RemoveFromCache(CDatabaseObject* object)
{
    if (!object)
        return;
    CSectionLock lock(m_lock);
    int index = 0;
    // Removes the entry only when this exact object is the cached one.
    if (!FindCacheIndex(object->GetId(), index) || m_cache[static_cast<size_t>(index)].object != object)
        return;
    m_cache.erase(m_cache.begin() + index);
    Detach(object, true);
}

CDatabaseObject* CObjectManager::FindCached(uint32_t id)
{
    CSectionLock lock(m_lock);
    int index = 0;
    if (!FindCacheIndex(id, index))
        return nullptr;
    CDatabaseObject* object = m_cache[static_cast<size_t>(index)].object;
    if (object->IsDeleted())
        return nullptr;
    object->AddRef(); // under the cache's lock, so a purge cannot free it first
    return object;
}

void CObjectManager::MergeIntoCache(CDatabaseObjectCollection* collection)
{
    if (!collection)
        return;
    CSectionLock lock(m_lock);
    // Objects new to the cache, found one by one and then merged in one pass,
    // so that a large load costs n log n rather than one shift per object.
    struct Fresh {
        uint32_t id;
        int position;
        CDatabaseObject* object;
    };
    std::vector<Fresh> fresh;
    for (int i = 0; i < collection->GetCount(); ++i) {
        CDatabaseObject* object = collection->GetAt(i);
        if (!object)
            continue;
        // FindCached skips deleted entries, so an id cached only as deleted goes to the fresh list
        // and replaces that entry below.
        if (CDatabaseObject* cached = FindCached(object->GetId())) {
            if (cached != object)
                collection->SetAt(i, cached); // the loaded duplicate goes
            // This drops the reference FindCached added.
            cached->Release();
        } else {
            fresh.push_back({object->GetId(), i, object});
        }
    }
    // A stable sort keeps collection order among equal ids, so the first occurrence in the
    // collection is the one cached.
    std::stable_sort(fresh.begin(), fresh.end(), [](const Fresh& a, const Fresh& b) { return a.id < b.id; });
    std::vector<CacheEntry> added;
    added.reserve(fresh.size());
    CDatabaseObject* previous = nullptr;
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (i > 0 && fresh[i].id == fresh[i - 1].id) {
            // The collection loaded the id twice: the first in collection order is cached.
            if (fresh[i].object != previous)
                collection->SetAt(fresh[i].position, previous);
            continue;
        }
        previous = fresh[i].object;
        int index = 0;
        // Only a deleted entry can be found here, because FindCached already took every live one.
        if (FindCacheIndex(fresh[i].id, index)) {
            // A deleted object under this id: the row was loaded again, so the loaded one replaces it.
            CDatabaseObject* old = m_cache[static_cast<size_t>(index)].object;
            m_cache[static_cast<size_t>(index)].object = fresh[i].object;
            if (old != fresh[i].object)
                Detach(old, true);
        } else {
            added.push_back({fresh[i].id, fresh[i].object});
        }
        fresh[i].object->MarkCached();
        fresh[i].object->SetManager(this);
    }
    // Ids above every cached one (a table build loads in ascending order)
    // are only appended; the others are merged in.
    const auto byId = [](const CacheEntry& a, const CacheEntry& b) { return a.id < b.id; };
    // With cached ids {2,5,9} and added {4,10,12}, appended points at 10: 4 is merged in and 10
    // and 12 are appended.
    const auto appended =
        m_cache.empty() ? added.begin() : std::upper_bound(added.begin(), added.end(), m_cache.back(), byId);
    // When every added id lies above the cache, the merge and its copy are skipped.
    if (appended != added.begin()) {
        std::vector<CacheEntry> merged;
        merged.reserve(m_cache.size() + added.size());
        std::merge(m_cache.begin(), m_cache.end(), added.begin(), appended, std::back_inserter(merged), byId);
        m_cache.swap(merged);
    }
    // Everything in the appended range is above the last cached id, so appending keeps the order.
    m_cache.insert(m_cache.end(), appended, added.end());
}

void CObjectManager::AddCachedIds(CDatabaseObjectCollection* collection)
{
    if (!collection)
        return;
    CSectionLock lock(m_lock);
    for (const CacheEntry& entry : m_cache)
        collection->AddId(entry.id);
}

void CObjectManager::PurgeCache(uint32_t maximumIdleMs)
{
    CSectionLock lock(m_lock);
    // Kept entries are moved forward in place, and the tail is erased afterwards.
    auto kept = m_cache.begin();
    for (const CacheEntry& entry : m_cache) {
        if (entry.object->IsIdleFor(maximumIdleMs))
            Detach(entry.object, false);
        else
            *kept++ = entry;
    }
    m_cache.erase(kept, m_cache.end());
}

int CObjectManager::GetCacheCount() const
{
    CSectionLock lock(m_lock);
    return static_cast<int>(m_cache.size());
}

void CObjectManager::StartKeeperThread()
{
    // A second start is ignored while the thread runs.
    if (m_keeper.joinable())
        return;
    {
        std::lock_guard guard(m_stopLock);
        // The stop flag is cleared, so a thread started again after a stop waits once more.
        m_stop = false;
    }
    m_keeper = std::thread([this] { KeeperThreadProc(); });
}

void CObjectManager::KeeperThreadProc()
{
    {
        std::unique_lock guard(m_stopLock);
        // The predicate covers a stop set before the wait and spurious wakeups.
        m_stopSignal.wait(guard, [this] { return m_stop; });
    }
    PurgeCache(0);
}

void CObjectManager::StopKeeperThread()
{
    // The thread is joined before the cache is emptied, so its purge cannot run at the same time.
    if (m_keeper.joinable()) {
        {
            std::lock_guard guard(m_stopLock);
            m_stop = true;
        }
        m_stopSignal.notify_all();
        m_keeper.join();
    }
    // The cache holds no references: objects still used elsewhere are only
    // let go of, and die at their last Release.
    CSectionLock lock(m_lock);
    std::vector<CacheEntry> cache;
    // m_cache is emptied by the swap before any object is detached.
    cache.swap(m_cache);
    for (const CacheEntry& entry : cache)
        Detach(entry.object, false);
}

CDatabaseObject* CObjectManager::GetObjectCopy(const tarnwick::ObjectClass* objectClass, uint32_t id)
{
    if (!objectClass)
        return nullptr;
    CDatabaseObject* object = GetObject(objectClass, id);
    if (!object)
        return nullptr;
    CDatabaseObject* copy = objectClass->CreateObject();
    if (copy) {
        copy->CopyFrom(object);
        // The copy gets one AddRef for the caller, and the reference GetObject handed out is
        // released.
        copy->AddRef();
    }
    object->Release();
    return copy;
}

CStringX CObjectManager::GetObjectName(const tarnwick::ObjectClass* objectClass, uint32_t id)
{
    CDatabaseObject* object = GetObject(objectClass, id);
    if (!object)
        return CStringX();
    CStringX name = object->GetName();
    object->Release();
    return name;
}

CStringX CObjectManager::GetCachedIdText() const
{
    CSectionLock lock(m_lock);
    CStringX text;
    for (size_t i = 0; i < m_cache.size(); ++i) {
        if (i > 0)
            text += ",";
        text += CStringX(m_cache[i].id);
    }
    // Ids are joined by commas and end with a newline: ids 3 and 7 give "3,7\n", and an empty
    // cache gives "\n".
    return text + "\n";
}
