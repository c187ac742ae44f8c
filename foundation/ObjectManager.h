// CObjectManager: the id-sorted cache of database objects and the virtual
// operations through which collections resolve ids; the base of the
// document, which overrides the loading and event operations.
#pragma once

#include "foundation/ClassRegistry.h"
#include "foundation/SectionLock.h"
#include "foundation/StringX.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CByteStream;

class CDatabaseManager;
class CDatabaseObject;
class CDatabaseObjectCollection;

// Kinds of OnObjectEvent.
enum ObjectEventKind : int {
    ObjectInserted = 0,
    ObjectChanged = 1,
    ObjectDeleted = 2,
};

class CObjectManager {
public:
    CObjectManager();
    // Stops the keeper and lets go of every cached object.
    virtual ~CObjectManager();
    CObjectManager(const CObjectManager&) = delete;
    CObjectManager& operator=(const CObjectManager&) = delete;

    // Resolves the unresolved entries first..last (a last of -1 or beyond the
    // end means the last entry); entries whose id cannot be found stay unresolved.
    virtual void LoadRange(CDatabaseObjectCollection* collection, int first, int last);
    // The whole collection; must run on the owning thread.
    virtual void LoadCollection(CDatabaseObjectCollection* collection);
    // Empties the collection, gives it the ids and this manager, and loads it.
    virtual void ReloadCollection(CDatabaseObjectCollection* collection, const std::vector<uint32_t>& ids);
    // Adds the id of every cached object and makes this the manager of the
    // collection and of its loaded objects.
    virtual void AttachCollection(CDatabaseObjectCollection* collection);
    // The object with one reference for the caller, or null.
    virtual CDatabaseObject* GetObject(const tarnwick::ObjectClass* objectClass, uint32_t id);
    // The object was inserted (ObjectInserted), changed or deleted; false when
    // the change could not be stored.
    virtual bool OnObjectEvent(CDatabaseObject* object, int kind);

    // Binary search over the cache (ids compare unsigned); when not found,
    // index is where the id would be inserted.
    bool FindCacheIndex(uint32_t id, int& index) const;
    // Puts the object into the cache, marks it cached and makes this manager
    // its manager. An object already cached under the id is replaced: it
    // leaves the cache and is freed at its last Release.
    void AddToCache(CDatabaseObject* object);
    // The cached object with one reference for the caller; null when absent
    // or flagged deleted.
    CDatabaseObject* FindCached(uint32_t id);
    // Takes the object out of the cache (it keeps this manager); it is freed
    // at its last Release. Nothing when it is not the object cached under its id.
    void RemoveFromCache(CDatabaseObject* object);
    // Switches each loaded object of the collection to the cached object with
    // its id (the loaded duplicate is released), or caches it.
    void MergeIntoCache(CDatabaseObjectCollection* collection);
    // Adds the id of every cached object.
    void AddCachedIds(CDatabaseObjectCollection* collection);
    // Frees every cached object that nobody has referenced for at least the
    // given time; 0 frees every unreferenced one.
    void PurgeCache(uint32_t maximumIdleMs);
    int GetCacheCount() const;

    void StartKeeperThread();
    // Stops the keeper at once (it purges unreferenced objects as it ends) and
    // detaches the objects still referenced elsewhere: they leave the cache and
    // are freed at their last Release.
    void StopKeeperThread();
    bool IsKeeperRunning() const { return m_keeper.joinable(); }

    // A new object of the class copied from the one GetObject finds, with one
    // reference for the caller and no place in the cache; null when none.
    CDatabaseObject* GetObjectCopy(const tarnwick::ObjectClass* objectClass, uint32_t id);
    CStringX GetObjectName(const tarnwick::ObjectClass* objectClass, uint32_t id);
    // The cached ids separated by "," and ended by a newline.
    CStringX GetCachedIdText() const;

    // The thread that constructed the manager (the UI thread).
    std::thread::id GetOwningThread() const { return m_owningThread; }
    bool IsOwningThread() const { return std::this_thread::get_id() == m_owningThread; }

protected:
    // What a document over a database does with its operations.
    // The unresolved entries first..last from the cache, the others loaded
    // from the database in one batch and merged into the cache, each taken
    // with this manager; ids neither has stay unresolved. Returns how many ids
    // the database was asked for.
    int ResolveFromCacheAndDatabase(CDatabaseManager* database, CDatabaseObjectCollection* collection, int first,
                                    int last);
    // The cached object, else the database's (then cached), with one
    // reference for the caller; null for id 0 or when neither has it.
    CDatabaseObject* FindOrLoad(CDatabaseManager* database, const tarnwick::ObjectClass* objectClass, uint32_t id);
    // Stores the change first; then a deleted object is flagged and a created
    // or changed one cached. False, with nothing changed here, when the change
    // could not be stored.
    bool StoreAndCache(CDatabaseManager* database, CDatabaseObject* object, int kind);
    // The same for every loaded object of the collection, created or changed,
    // stored in one go: all of them, or (false) none. The sink sees each record.
    bool StoreAllAndCache(CDatabaseManager* database, CDatabaseObjectCollection* collection,
                          const std::function<void(CDatabaseObject&, const CByteStream&)>& sink = {});

private:
    void KeeperThreadProc();
    // Takes the object out of the cache's care; frees it when nobody holds it.
    static void Detach(CDatabaseObject* object, bool keepManager);

    std::thread m_keeper;
    mutable CriticalSection m_lock;
    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    bool m_stop = false;
    // Each object beside its id: a search reads the ids alone, one block of
    // memory, and touches no object on its way.
    struct CacheEntry {
        uint32_t id;
        CDatabaseObject* object;
    };
    std::vector<CacheEntry> m_cache;
    std::thread::id m_owningThread;
};
