// CDatabaseObject: a persistent object with a 32-bit id, a name and a
// reference count; the base of everything the object store keeps.
#pragma once

#include "foundation/ClassRegistry.h"
#include "foundation/SectionLock.h"
#include "foundation/StringX.h"

#include <atomic>
#include <cstdint>

class CByteStream;
class CObjectManager;
class IStreamReader;

class CDatabaseObject {
public:
    CDatabaseObject() = default;
    // A fresh lock and count, then CopyFrom.
    CDatabaseObject(const CDatabaseObject& other);
    CDatabaseObject& operator=(const CDatabaseObject&) = delete;
    virtual ~CDatabaseObject();

    static const tarnwick::ObjectClass ClassInfo;
    virtual const tarnwick::ObjectClass* GetRuntimeClass() const { return &ClassInfo; }
    virtual int GetSerializedSize() const { return 4; }
    virtual void ResetId() { m_id = 0; }
    // The stream record: the id (4 bytes, little-endian), then what a subclass appends.
    virtual void Read(IStreamReader& reader);
    virtual void Write(CByteStream& stream) const;
    // Why the last Read found its record damaged (it kept what was sound); null when it was sound.
    virtual const char* GetReadDamage() const { return nullptr; }
    // Copies id, name and manager; a null source only sets the id to 0.
    virtual void CopyFrom(const CDatabaseObject* other);
    // Called when the last reference of a cached object goes; the object stays.
    // It runs with the object's lock held (so that the cache cannot free the
    // object meanwhile) and must therefore not call into the cache.
    virtual void OnLastRelease() {}
    virtual void SaveToStream(CByteStream& stream) const { Write(stream); }
    virtual void LoadFromStream(IStreamReader& reader) { Read(reader); }
    virtual void SetName(const CStringX& name) { m_name = name; }
    virtual CStringX GetName() const { return m_name; }
    virtual void SetManager(CObjectManager* manager) { m_manager.store(manager, std::memory_order_release); }

    CObjectManager* GetManager() const { return m_manager.load(std::memory_order_acquire); }
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    bool IsDeleted() const { return m_deleted.load(std::memory_order_acquire); }
    void SetDeleted(bool deleted) { m_deleted.store(deleted, std::memory_order_release); }
    bool IsCached() const { return m_cached.load(std::memory_order_acquire); }

    // Reference counting. An uncached object deletes itself at its last
    // Release; a cached one gets OnLastRelease and stays for its cache.
    void AddRef();
    void Release();
    int GetRefCount() const;
    // Tick at which the count last dropped to 0; 0 while referenced.
    uint32_t GetIdleSince() const;
    void MarkCached();
    // Hands the object and the event kind to its manager's OnObjectEvent.
    void NotifyManager(int kind);

    // Milliseconds of a steady clock, wrapping at 32 bits like the idle ticks.
    static uint32_t CurrentTick();

private:
    friend class CObjectManager;
    // Leaves the cache (flag cleared, and the manager unless kept); true when
    // nobody holds the object any more, so that the caller must delete it.
    bool DetachFromCache(bool keepManager);
    // True when unreferenced for at least the given milliseconds.
    bool IsIdleFor(uint32_t maximumIdleMs) const;

    std::atomic<bool> m_deleted{false};
    uint32_t m_id = 0;
    uint32_t m_idleSince = 0;
    int32_t m_refCount = 0;
    mutable CriticalSection m_lock;
    std::atomic<bool> m_cached{false};
    CStringX m_name;
    std::atomic<CObjectManager*> m_manager{nullptr};
};
