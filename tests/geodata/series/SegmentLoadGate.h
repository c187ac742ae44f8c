// Holds segment loads at the load hook until the test releases them, and
// records which threads loaded, so that tests of loader threads do not depend
// on timing. Declare it before the cache it watches: the cache must have
// joined its threads before the gate goes.
#pragma once

#include "geodata/series/MapSegment.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

class SegmentLoadGate {
public:
    // Holds the loads the predicate picks (every load when it is empty).
    explicit SegmentLoadGate(std::function<bool(const CMapSegment&)> holds = {}) : m_holds(std::move(holds))
    {
        CMapSegment::SetLoadHook([this](const CMapSegment& segment) { Arrive(segment); });
    }
    ~SegmentLoadGate()
    {
        Release();
        CMapSegment::SetLoadHook({});
    }
    SegmentLoadGate(const SegmentLoadGate&) = delete;
    SegmentLoadGate& operator=(const SegmentLoadGate&) = delete;

    // Waits until at least count loads are held.
    void WaitUntilHeld(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_held >= count; });
    }
    int Held() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }
    // Lets every held load, and every later one, through.
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int Loads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_loads;
    }
    std::set<std::thread::id> Threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    void Arrive(const CMapSegment& segment)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_loads;
        m_threads.insert(std::this_thread::get_id());
        if (m_open || (m_holds && !m_holds(segment)))
            return;
        ++m_held;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        --m_held;
    }

    std::function<bool(const CMapSegment&)> m_holds;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_held = 0;
    int m_loads = 0;
    std::set<std::thread::id> m_threads;
};
