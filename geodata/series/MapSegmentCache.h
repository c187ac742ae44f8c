// CMapSegmentCache: loads the segments of one series in the background and
// keeps recently used ones. The owner requests the segments of a view by key,
// starts the loaders, takes each segment as it is ready and hands it back;
// segments around the view are prefetched into the cache meanwhile.
//
// Lock order: the cache lock before the loaded lock, never the reverse; the
// request and prefetch locks are taken alone. Loads run outside every lock.
// Every thread is kept by the cache and joined before it goes.
#pragma once

#include "foundation/SectionLock.h"
#include "foundation/StringX.h"
#include "geodata/geometry/Geometry.h"
#include "platform/AutoResetEvent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class CMapSegment;
class CQuillonOptions;
class CSourceMap;

class CMapSegmentCache {
public:
    explicit CMapSegmentCache(CSourceMap* series);
    ~CMapSegmentCache();
    CMapSegmentCache(const CMapSegmentCache&) = delete;
    CMapSegmentCache& operator=(const CMapSegmentCache&) = delete;

    // Loader threads for a pass of the given number of requests: one from 1, two
    // from 2, three from 4, four from 6.
    static int LoaderThreadCount(int requests);
    // The budget: past 2^28 bytes counted twice the oldest segments go.
    static constexpr double kBudget = 268435456.0;

    // Asks for one segment: one already loaded is taken again, one cached goes
    // back to the loaded list, else a new one waits for a loader.
    void Request(const CStringX& key, int pixelWidth, int pixelHeight);
    // Starts loading every request (in print mode: loads them on this thread,
    // unless print loads go to the loader threads).
    void StartLoading();
    // The next ready segment, waiting for one while any is still to come; null
    // when nothing is requested, loading or ready. The caller owns it.
    std::unique_ptr<CMapSegment> PopLoaded();
    // Takes back a segment the owner is done with: kept as the most recently
    // used one when caching is on and its key is not cached yet, else deleted.
    void AddToCache(std::unique_ptr<CMapSegment> segment);
    // Moves the loaded segments whose keys (compared without regard to case)
    // are not visible to the cached list.
    void RetireInvisible(const std::vector<CStringX>& visibleKeys);
    // Deletes the least recently used segments while at least five are cached
    // and twice their bytes exceed the budget.
    void Trim();

    // Background loading of segments around the view into the cache.
    void Prefetch(const CStringX& key, int pixelWidth, int pixelHeight);
    void StartPrefetch();
    void WaitForPrefetch();
    void CancelPrefetch();
    bool IsPrefetchCancelled() const { return m_cancelPrefetch != 0; }

    // Waits for every thread, then deletes every segment.
    void Flush();
    // Metres from the loaded or cached segment holding the point; 0 without
    // one, and always 0 for a series without elevation data.
    int16_t GetAltitude(CGroundPoint point);

    CMapSegment* FindLoaded(const CStringX& key) const;
    bool IsCached(const CStringX& key) const;
    bool IsLoaded(const CStringX& key) const;
    std::unique_ptr<CMapSegment> TakeFromCache(const CStringX& key);
    double CachedBytes() const;
    void WaitForLoaders();
    void MoveLoadedToCache();
    // Waits until a segment of the key is loaded (the loaded list keeps it);
    // null when none is requested or loading.
    CMapSegment* WaitForSegment(const CStringX& key);

    // Set by the owner between passes.
    bool m_bCaching = true;
    bool m_bPrintMode = false;
    // Print mode's loads on the loader threads too, as on screen; the owner
    // then asks for only as many segments at once as it can hold.
    bool m_bPrintOnLoaders = false;
    int m_nDetailLevel = 2;
    const CQuillonOptions* m_pOptions = nullptr;

    // For tests: the lists' lengths.
    int GetCachedCount() const;
    int GetLoadedCount() const;
    int GetRequestCount() const;
    int GetPrefetchCount() const;
    const CSourceMap* GetSeries() const { return m_series; }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::unique_ptr<CMapSegment> CreateSegment(const CStringX& key, int pixelWidth, int pixelHeight) const;
    void LoadSegmentsThread();
    void PrefetchControlThread(int workers);
    void PrefetchSegmentsThread();
    bool RequestsPending() const;
    // Starts a thread kept in the list, marked done when its work returns.
    static void StartWorker(std::vector<Worker>& workers, std::function<void()> work);
    // Joins the threads of a list that have ended (all of them when waiting).
    static void JoinWorkers(std::vector<Worker>& workers, bool onlyEnded);
    void JoinPrefetchThreads(bool onlyEnded);

    CSourceMap* m_series;
    mutable CriticalSection m_cacheLock;
    mutable CriticalSection m_requestLock;
    mutable CriticalSection m_prefetchLock;
    mutable CriticalSection m_loadedLock;
    std::vector<std::unique_ptr<CMapSegment>> m_cached;
    std::vector<std::unique_ptr<CMapSegment>> m_loaded;
    std::vector<std::unique_ptr<CMapSegment>> m_requests;
    std::vector<std::unique_ptr<CMapSegment>> m_prefetches;
    tarnwick::AutoResetEvent m_readyEvent;
    tarnwick::AutoResetEvent m_prefetchDoneEvent;
    std::atomic<int> m_prefetchThreads{0};
    std::atomic<int> m_activeLoaders{0};
    // Loader threads that have not yet found the requests empty.
    int m_liveLoaders = 0;
    std::atomic<int> m_cancelPrefetch{0};
    // Joined only by the owner's thread; the prefetch threads under the prefetch lock.
    std::vector<Worker> m_loaderThreads;
    std::vector<Worker> m_prefetchWorkers;
};
