// CDatabaseClassEntry: a stored class, the table that holds its objects and
// a lock around the use of that table.
#pragma once

#include "foundation/ClassRegistry.h"
#include "foundation/SectionLock.h"
#include "foundation/StringX.h"

#include <cstdint>

class CDatabaseClassEntry {
public:
    CDatabaseClassEntry(const CStringX& tableName, const tarnwick::ObjectClass* objectClass)
        : m_class(objectClass), m_tableName(tableName)
    {
    }
    CDatabaseClassEntry(const CDatabaseClassEntry&) = delete;
    CDatabaseClassEntry& operator=(const CDatabaseClassEntry&) = delete;

    const tarnwick::ObjectClass* GetClass() const { return m_class; }
    const CStringX& GetTableName() const { return m_tableName; }

    // Takes the table lock in the holder's name; pair with ReleaseTable.
    void LockTable(const CStringX& holder)
    {
        m_lock.lock();
        m_holder = holder;
        m_held = 1;
    }
    void ReleaseTable()
    {
        m_held = 0;
        m_holder.clear();
        m_lock.unlock();
    }
    bool IsHeld() const { return m_held != 0; }

private:
    const tarnwick::ObjectClass* m_class;
    CriticalSection m_lock;
    CStringX m_tableName;
    CStringX m_holder;
    int32_t m_held = 0;
};

// Holds a class entry's table lock for its own lifetime.
class CTableLock {
public:
    CTableLock(CDatabaseClassEntry& entry, const CStringX& holder) : m_entry(entry) { m_entry.LockTable(holder); }
    ~CTableLock() { m_entry.ReleaseTable(); }
    CTableLock(const CTableLock&) = delete;
    CTableLock& operator=(const CTableLock&) = delete;

private:
    CDatabaseClassEntry& m_entry;
};
