// CSectionLock: holds a critical section for exactly its own lifetime.
// Sections are re-entrant, so a thread that holds one may take it again.
#pragma once

#include <mutex>

using CriticalSection = std::recursive_mutex;

class CSectionLock {
public:
    explicit CSectionLock(CriticalSection& section) : m_section(section) { m_section.lock(); }
    ~CSectionLock() { m_section.unlock(); }
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

private:
    CriticalSection& m_section;
};
