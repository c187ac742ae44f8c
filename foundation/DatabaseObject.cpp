#include "foundation/DatabaseObject.h"

#include "foundation/ByteStream.h"
#include "foundation/ObjectManager.h"

#include <chrono>

TARNWICK_IMPLEMENT_OBJECT_CLASS(CDatabaseObject)

CDatabaseObject::CDatabaseObject(const CDatabaseObject& other)
{
    CopyFrom(&other);
}

CDatabaseObject::~CDatabaseObject() = default;

void CDatabaseObject::Read(IStreamReader& reader)
{
    m_id = static_cast<uint32_t>(reader.ReadInt32());
}

void CDatabaseObject::Write(CByteStream& stream) const
{
    stream.WriteInt32(static_cast<int32_t>(m_id));
}

void CDatabaseObject::CopyFrom(const CDatabaseObject* other)
{
    if (!other) {
        m_id = 0;
        return;
    }
    m_id = other->m_id;
    m_name = other->m_name;
    m_manager.store(other->GetManager(), std::memory_order_release);
}

void CDatabaseObject::AddRef()
{
    CSectionLock lock(m_lock);
    ++m_refCount;
    m_idleSince = 0;
}

void CDatabaseObject::Release()
{
    {
        CSectionLock lock(m_lock);
        if (--m_refCount > 0)
            return;
        m_idleSince = CurrentTick();
        if (m_cached.load(std::memory_order_acquire)) {
            // Inside the lock: a cache that purges or detaches the object takes
            // this lock first, so it cannot free the object under OnLastRelease.
            OnLastRelease();
            return;
        }
    }
    // The count was decremented to 0 inside the lock by this call, and an
    // uncached object is reachable by nobody else.
    delete this;
}

int CDatabaseObject::GetRefCount() const
{
    CSectionLock lock(m_lock);
    return m_refCount;
}

uint32_t CDatabaseObject::GetIdleSince() const
{
    CSectionLock lock(m_lock);
    return m_idleSince;
}

void CDatabaseObject::MarkCached()
{
    CSectionLock lock(m_lock);
    m_cached.store(true, std::memory_order_release);
    if (m_refCount <= 0)
        m_idleSince = CurrentTick();
}

bool CDatabaseObject::DetachFromCache(bool keepManager)
{
    CSectionLock lock(m_lock);
    m_cached.store(false, std::memory_order_release);
    if (!keepManager)
        m_manager.store(nullptr, std::memory_order_release);
    return m_refCount <= 0;
}

bool CDatabaseObject::IsIdleFor(uint32_t maximumIdleMs) const
{
    CSectionLock lock(m_lock);
    return m_refCount <= 0 && static_cast<uint32_t>(CurrentTick() - m_idleSince) >= maximumIdleMs;
}

void CDatabaseObject::NotifyManager(int kind)
{
    if (CObjectManager* manager = GetManager())
        manager->OnObjectEvent(this, kind);
}

uint32_t CDatabaseObject::CurrentTick()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // 0 means "referenced", so a count that drops at tick 0 records 1.
    uint32_t tick = static_cast<uint32_t>(ms);
    return tick == 0 ? 1 : tick;
}
