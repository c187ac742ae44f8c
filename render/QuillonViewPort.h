// CQuillonViewPort: draws a series that is not packed into one file, tile by
// tile, each segment decoded at the pixel size of the zoom. Decoded segments
// are cached between draws up to a byte budget; up to four loader threads
// decode what a draw needs, and up to three prefetch threads decode the ring
// of segments around the view after a draw. Printing loads on the calling
// thread and lets the user cancel between tiles.
//
// Threads: the viewport keeps a pool of up to four worker threads for its
// whole life; a draw hands loader jobs to it and a finished draw prefetch
// jobs, so no draw starts or joins a thread. Loading ends inside Draw, which
// returns only when every segment it queued is loaded and painted; prefetch
// jobs are waited for by WaitForPrefetch (which Draw's second pass, SetZoom,
// the cache operations and the destructor call), and the destructor ends the
// pool. Locks are never nested: the queue lock (load and ready queues,
// in-progress count), the prefetch lock (prefetch queue), the cache lock (the
// cache and each cached segment's use count, last use and loaded mark).
#pragma once

#include "foundation/SectionLock.h"
#include "platform/AutoResetEvent.h"
#include "platform/WorkerPool.h"
#include "render/BaseQuillonViewPort.h"

#include <QRect>
#include <QRegion>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMapSegment;

class CQuillonViewPort : public CBaseQuillonViewPort {
public:
    // Whether a segment is loaded for the draw that waits for it or prefetched.
    enum class LoadKind { Draw, Prefetch };
    using ThreadStarter = tarnwick::WorkerPool::ThreadStarter;
    using SegmentLoader = std::function<void(CMapSegment&, LoadKind)>;
    using TickSource = std::function<uint64_t()>;

    // Loader threads at most; prefetching uses up to three of them.
    static constexpr int kWorkerThreads = 4;
    // 768 MiB for a series of vector segments, 256 MiB for raster segments.
    static constexpr double kVectorBudget = 805306368.0;
    static constexpr double kRasterBudget = 268435456.0;

    CQuillonViewPort(CSourceMap* series, tarnwick::IViewWindow* window);
    ~CQuillonViewPort() override;

    void ClearCache() override;
    void Draw(QPainter* dc, int unused, int left, int top, int right, int bottom) override;
    void Scroll(int dx, int dy) override;
    int GetAltitude(int north, int east) override;
    uint32_t GetPixelColour(int unused, int north, int east) override;
    uint32_t HitTestFeatureId(int x, int y) override;
    void SetZoom(int level, bool keepOrigin) override;
    // Hands this cache's segments to the viewport replacing this one for the
    // same series; its own cache is emptied first.
    virtual void TransferCachedSegments(CQuillonViewPort* other);

    // The segment holding the point at the pixel size, from the cache or new;
    // it is in use until handed back with DoneWithSegment. Null for a series
    // without segment geometry.
    CMapSegment* GetSegment(int north, int east, int pixelWidth, int pixelHeight);
    void DoneWithSegment(CMapSegment* segment);
    // Draws the visible user features over the map where the painter lets
    // through; the update rectangle does not widen that.
    void DrawUserFeatures(QPainter* dc, int unused, int left, int top, int right, int bottom);
    // The cached segment holding the point at any pixel size, newest first,
    // with its last use refreshed; null when none is cached.
    CMapSegment* FindCachedSegment(int north, int east);
    void WaitForPrefetch();
    // Tile size in pixels at the current scales.
    QSize GetTileSize() const;

    // ---- Cache bookkeeping, also for tests ----
    double GetCacheBytes() const;
    double GetCacheBudget() const;
    void SetCacheBudget(double bytes) { m_budget = bytes; }
    int GetCachedCount() const;
    int GetSegmentsInUse() const;
    // Segments made for one draw without caching that have not been deleted yet.
    int GetUncachedCount() const { return static_cast<int>(m_uncached.size()); }

    // Loader and prefetch jobs handed to the pool so far, and its threads.
    int GetLoaderRuns() const { return m_loaderRuns; }
    int GetPrefetchRuns() const { return m_prefetchRuns; }
    int GetWorkerThreads() const { return m_workers.GetThreadCount(); }

    // ---- Replaceable steps, for tests ----
    // How the pool starts its threads; before the first draw.
    void SetThreadStarter(ThreadStarter starter);
    void SetSegmentLoader(SegmentLoader loader);
    void SetTickSource(TickSource ticks);

private:
    struct CacheEntry {
        std::unique_ptr<CMapSegment> segment;
        // The pixel size asked for (the segment may hold its image at another).
        int width = 0;
        int height = 0;
        uint64_t lastUse = 0;
        int users = 0;
        bool loaded = false;
        double bytes = 0.0;
    };
    struct Tile {
        QRect rect;
        int north = 0;
        int east = 0;
        // West or north of the series' origin: no segment, painted white.
        bool outside = false;
    };

    std::vector<Tile> LayOutTiles() const;
    // The tile's segment, with the tile as its screen rectangle; null when
    // the tile is not visible, lies outside the series or has no segment.
    CMapSegment* SegmentOfVisibleTile(const Tile& tile, const QRegion& visible);
    // Pass 1: queues every visible tile's segment for painting when all are
    // decoded already; false (nothing queued) otherwise.
    bool QueueCachedTiles(const std::vector<Tile>& tiles, const QRegion& visible);
    // Pass 2: queues every visible tile's segment and, but for a printout,
    // loads the missing ones; true when some had to be loaded by threads.
    bool QueueAndLoadTiles(const std::vector<Tile>& tiles, const QRegion& visible, bool printing);
    void TrimCache();
    CacheEntry* FindEntry(const CMapSegment* segment);
    const CacheEntry* FindEntry(const CMapSegment* segment) const;
    bool IsSegmentLoaded(CMapSegment* segment) const;
    // Loads through the loader step; a load that throws leaves the segment
    // without an image (drawn white). Marks a cached segment loaded.
    void LoadSegment(CMapSegment& segment, LoadKind kind);
    void QueueSegmentForDraw(CMapSegment* segment);
    void LoadThreadProc();
    CMapSegment* GetNextReadySegment();
    void StartLoaders(int count);
    void PaintReadySegments(QPainter& painter, bool printing);
    void PrintSegments(QPainter& painter);
    void StartPrefetch();
    void QueuePrefetch(CMapSegment* segment);
    void PrefetchThreadProc();
    uint64_t Ticks() const;

    QPainter* m_targetDC = nullptr;
    std::vector<CMapSegment*> m_prefetchQueue;
    std::atomic<int> m_prefetchThreadsRunning{0};
    mutable CriticalSection m_queueLock;
    mutable CriticalSection m_prefetchLock;
    std::vector<CacheEntry> m_cache;
    mutable CriticalSection m_cacheLock;
    int m_inProgress = 0;
    tarnwick::AutoResetEvent m_readyEvent;
    tarnwick::AutoResetEvent m_prefetchDoneEvent;
    std::vector<CMapSegment*> m_loadQueue;
    std::vector<CMapSegment*> m_readyQueue;

    // Segments made without caching, owned until painted (UI thread only).
    std::vector<std::unique_ptr<CMapSegment>> m_uncached;
    double m_budget;
    SegmentLoader m_loadSegment;
    TickSource m_ticks;
    int m_loaderRuns = 0;
    int m_prefetchRuns = 0;
    // Last, so that it goes first: its jobs use the queues and locks above.
    tarnwick::WorkerPool m_workers{kWorkerThreads};
};
