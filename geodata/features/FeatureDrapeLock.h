#pragma once

#include <atomic>
#include <mutex>

namespace tarnwick {

// User features are shared by every view and 3D segment that shows them, and
// drawing one may still fill in what it derives from others (a route resolves
// its waypoints, a feature takes the series' grid). The 3D loader threads
// drape segments while the window's thread draws, projects, labels and
// hit-tests the same features, so each holds this lock while it does; and
// every change of a feature's grid (CUserFeature::SetGridKind) takes it. It is
// taken after a segment's texture lock, never before.
//
// A thread holding it may take it again: drawing a route converts its
// waypoints to the route's grid. A loader holding it may wait for the
// window's thread to load a route's waypoints, so the window's thread runs
// the calls posted to it while it waits for the lock.
class FeatureDrapeMutex {
public:
    void lock();
    bool try_lock();
    void unlock();

private:
    std::recursive_mutex m_mutex;
    // Waits of the window's thread for the lock (nested while it serves a
    // call): an unlock wakes it.
    std::atomic<int> m_uiWaits{0};
};

FeatureDrapeMutex& FeatureDrapeLock();

} // namespace tarnwick
