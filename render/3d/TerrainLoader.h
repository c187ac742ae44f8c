// The loads of one 3D viewport's terrain segments: a queue worked off by a
// few loader threads at a lower priority than the user interface, the signal
// drawing code waits on for any load to end, and the count of overlay
// reloads that tells the viewport's hit cache it may name a feature that is
// gone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class C3DSegmentData;

namespace tarnwick {

class TerrainLoader {
public:
    static constexpr int kDefaultThreads = 4;
    // Loader threads run this much nicer than the thread that made them.
    static constexpr int kNiceness = 5;

    // The threads start with the first queued load.
    explicit TerrainLoader(int threads = kDefaultThreads);
    ~TerrainLoader();
    TerrainLoader(const TerrainLoader&) = delete;
    TerrainLoader& operator=(const TerrainLoader&) = delete;

    // Queues the segment's load (it is marked loading already). After Stop
    // the load is dropped at once.
    void Queue(C3DSegmentData* segment);
    // Drops every queued load, lets the running ones end and joins the
    // threads. On the UI thread it serves the calls loaders make to it
    // meanwhile, so a load waiting for the UI thread still ends.
    void Stop();

    // How many loads have ended (or were dropped) so far.
    uint64_t LoadsEnded() const;
    // Called at the end of every load.
    void NotifyLoadEnded();
    // Returns once LoadsEnded differs from seen, or after timeoutMs; on the
    // UI thread serving the calls of other threads meanwhile.
    void WaitForLoadEnd(uint64_t seen, int timeoutMs);

    // A segment's overlay viewport reloaded its user features.
    void NoteOverlayReload() { ++m_overlayReloads; }
    uint64_t OverlayReloads() const { return m_overlayReloads.load(); }

private:
    void Run();
    void StartThreads();

    const int m_threadCount;
    mutable std::mutex m_lock;
    std::condition_variable m_queued;
    std::condition_variable m_ended;
    std::deque<C3DSegmentData*> m_queue;
    std::vector<std::thread> m_threads;
    int m_running = 0;
    bool m_stopping = false;
    uint64_t m_loadsEnded = 0;
    std::atomic<uint64_t> m_overlayReloads{0};
};

} // namespace tarnwick
