/*
 * Keeps the segments of one series in three stages. Request queues new segments and StartLoading
 * starts loader threads for them. Loaded segments land in a list the owner drains with PopLoaded.
 * They return through AddToCache, RetireInvisible or MoveLoadedToCache into the cached list, which
 * Trim shrinks from its oldest end. A separate prefetch queue is loaded by a control thread and up
 * to three workers straight into the cached list. Each list has its own lock; two auto-reset
 * events wake waiters, which then recheck counters, and the destructor joins every thread through
 * CancelPrefetch and Flush.
 */
#include "geodata/series/MapSegmentCache.h"

#include "foundation/QuillonOptions.h"
#include "foundation/Utilities.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"

#include <algorithm>
#include <cmath>

namespace {

// Upper bound on prefetch workers per pass; the control thread comes on top of it.
constexpr int kMaxPrefetchWorkers = 3;

// Raw views of a queue for the batch read of packed files; ownership stays with the queue, so the
// caller holds that queue's lock while the views are in use.
std::vector<CMapSegment*> Pointers(const std::vector<std::unique_ptr<CMapSegment>>& segments)
{
    std::vector<CMapSegment*> list;
    list.reserve(segments.size());
    for (const auto& segment : segments)
        list.push_back(segment.get());
    return list;
}

} // namespace

CMapSegmentCache::CMapSegmentCache(CSourceMap* series) : m_series(series) {}

CMapSegmentCache::~CMapSegmentCache()
{
    // Segments still queued for prefetching would be deleted unseen: stop at once.
    CancelPrefetch();
    // Flush then waits for the loaders and deletes every segment, cached or loaded.
    Flush();
}

// Stepped so small passes get few threads: 5 requests reach the '>= 4' step and get 3 loaders, 1
// request gets 1, and 0 gets none, so StartLoading then starts nothing.
int CMapSegmentCache::LoaderThreadCount(int requests)
{
    if (requests >= 6)
        return 4;
    if (requests >= 4)
        return 3;
    if (requests >= 2)
        return 2;
    return requests >= 1 ? 1 : 0;
}

std::unique_ptr<CMapSegment> CMapSegmentCache::CreateSegment(const CStringX& key, int pixelWidth,
                                                             int pixelHeight) const
{
    // Grid lines are drawn only when the options ask for them and the series has no grid of its
    // own but a positive horizontal spacing; without options neither grid nor overlay is drawn.
    const bool addGrid = m_pOptions && m_pOptions->AddGrid;
    const bool drawGrid = !m_series->bSeriesHasGrid && m_series->iGridSpacingX > 0 && addGrid;
    const bool drawOverlay = m_pOptions && m_pOptions->AddOverlay;
    return m_series->CreateSegmentFromKey(key, pixelWidth, pixelHeight, m_bPrintMode, drawGrid, drawOverlay,
                                          m_nDetailLevel);
}

void CMapSegmentCache::Request(const CStringX& key, int pixelWidth, int pixelHeight)
{
    // An already loaded key needs nothing more.
    if (FindLoaded(key))
        return;
    // A cached segment is already loaded, so it skips the request queue and goes straight to the
    // loaded list, where PopLoaded returns it.
    if (std::unique_ptr<CMapSegment> cached = TakeFromCache(key)) {
        CSectionLock lock(m_loadedLock);
        m_loaded.push_back(std::move(cached));
        return;
    }
    std::unique_ptr<CMapSegment> segment = CreateSegment(key, pixelWidth, pixelHeight);
    // A key the series cannot turn into a segment is dropped silently.
    if (!segment)
        return;
    CSectionLock lock(m_requestLock);
    m_requests.push_back(std::move(segment));
}

void CMapSegmentCache::StartLoading()
{
    // Reset before any loader runs, so a Set left from an earlier pass cannot wake a waiter with
    // nothing new.
    m_readyEvent.Reset();
    // Print mode without loader threads counts this thread as one live loader and serves every
    // request before returning, so a later PopLoaded never has to wait.
    if (m_bPrintMode && !m_bPrintOnLoaders) {
        {
            CSectionLock lock(m_requestLock);
            ++m_liveLoaders;
        }
        LoadSegmentsThread();
        return;
    }
    // Reaps loader threads of earlier passes that have finished, without blocking on ones still
    // running.
    JoinWorkers(m_loaderThreads, true);
    int count = 0;
    {
        CSectionLock lock(m_requestLock);
        // One query for the whole pass, before any loader touches the segments.
        if (m_series->bPacked && !m_requests.empty())
            m_series->PrefetchPackedSegments(Pointers(m_requests));
        // The live count is raised under the lock before the threads start, so RequestsPending
        // sees the queued requests as served from the start.
        count = LoaderThreadCount(static_cast<int>(m_requests.size()));
        m_liveLoaders += count;
    }
    for (int i = 0; i < count; ++i)
        StartWorker(m_loaderThreads, [this] { LoadSegmentsThread(); });
}

// Serves the requests last in, first out, until none is left.
void CMapSegmentCache::LoadSegmentsThread()
{
    for (;;) {
        std::unique_ptr<CMapSegment> segment;
        {
            CSectionLock lock(m_requestLock);
            if (m_requests.empty()) {
                --m_liveLoaders;
                break;
            }
            // Counted as active in the same locked step that takes the request, so the queue and
            // the counter never both look empty while a segment is in flight.
            ++m_activeLoaders;
            segment = std::move(m_requests.back());
            m_requests.pop_back();
        }
        // Loaded outside every lock, so other loaders and the owner keep going.
        segment->Load();
        {
            CSectionLock lock(m_loadedLock);
            m_loaded.push_back(std::move(segment));
        }
        // The active count drops only after the segment is in the loaded list, the order PopLoaded
        // relies on; each finished segment sets the event once.
        CSectionLock lock(m_requestLock);
        --m_activeLoaders;
        m_readyEvent.Set();
    }
    // A waiter that must now see no loader is left wakes up too.
    m_readyEvent.Set();
}

bool CMapSegmentCache::RequestsPending() const
{
    CSectionLock lock(m_requestLock);
    // Requests with no live loader left count as not pending, so a wait before StartLoading or
    // after the loaders have ended returns instead of hanging.
    return m_activeLoaders > 0 || (!m_requests.empty() && m_liveLoaders > 0);
}

std::unique_ptr<CMapSegment> CMapSegmentCache::PopLoaded()
{
    for (;;) {
        // Pending first, then the list: a segment a loader finishes in between
        // is already in the list when its loader no longer counts as active.
        const bool pending = RequestsPending();
        {
            CSectionLock lock(m_loadedLock);
            if (!m_loaded.empty()) {
                // Segments come back newest first.
                std::unique_ptr<CMapSegment> segment = std::move(m_loaded.back());
                m_loaded.pop_back();
                return segment;
            }
        }
        if (!pending)
            return nullptr;
        // The event may have been set for a segment another waiter already took, so the loop
        // checks again after every wake.
        m_readyEvent.Wait();
    }
}

void CMapSegmentCache::AddToCache(std::unique_ptr<CMapSegment> segment)
{
    if (!segment)
        return;
    CSectionLock lock(m_cacheLock);
    // Appending makes it the most recently used; Trim evicts from the front.
    if (m_bCaching && !IsCached(segment->GetKey()))
        m_cached.push_back(std::move(segment));
    // Otherwise the segment goes here: nobody else would delete it.
}

void CMapSegmentCache::RetireInvisible(const std::vector<CStringX>& visibleKeys)
{
    CSectionLock cacheLock(m_cacheLock);
    CSectionLock loadedLock(m_loadedLock);
    // Walks backwards so erasing index i leaves the indexes still to visit unchanged.
    for (size_t i = m_loaded.size(); i-- > 0;) {
        const CStringX& key = m_loaded[i]->GetKey();
        // Unlike the other lookups here, which compare keys exactly, visibility ignores case.
        const bool visible = std::any_of(visibleKeys.begin(), visibleKeys.end(),
                                         [&key](const CStringX& other) { return key.CompareNoCase(other) == 0; });
        if (!visible) {
            m_cached.push_back(std::move(m_loaded[i]));
            m_loaded.erase(m_loaded.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void CMapSegmentCache::Trim()
{
    CSectionLock lock(m_cacheLock);
    const size_t count = m_cached.size();
    // Fewer than five cached segments are never evicted, whatever their size.
    if (count < 5)
        return;
    const double total = 2 * CachedBytes();
    if (total <= kBudget)
        return;
    // k is how many average-sized segments the excess covers, and one more goes: 10 segments of
    // 200 MiB count as 400 MiB, the excess is 144 MiB and the average 40 MiB, so k = trunc(3.6) =
    // 3 and the four oldest are erased.
    const double k = std::trunc((total - kBudget) / (total / static_cast<double>(count)));
    // Capped at count, so a huge excess empties the list rather than erasing past its end.
    const size_t evicted = std::min(count, static_cast<size_t>(k) + 1);
    m_cached.erase(m_cached.begin(), m_cached.begin() + static_cast<std::ptrdiff_t>(evicted));
}

void CMapSegmentCache::Prefetch(const CStringX& key, int pixelWidth, int pixelHeight)
{
    // Queued keys are not checked here; a key queued twice is loaded twice and the later copy is
    // dropped on arrival.
    if (IsLoaded(key) || IsCached(key))
        return;
    std::unique_ptr<CMapSegment> segment = CreateSegment(key, pixelWidth, pixelHeight);
    if (!segment)
        return;
    CSectionLock lock(m_prefetchLock);
    m_prefetches.push_back(std::move(segment));
}

void CMapSegmentCache::StartPrefetch()
{
    m_cancelPrefetch = 0;
    // Only finished threads are reaped; threads of a pass still running keep going and share the
    // queue.
    JoinPrefetchThreads(true);
    int workers = 0;
    {
        CSectionLock lock(m_prefetchLock);
        workers = std::min(static_cast<int>(m_prefetches.size()), kMaxPrefetchWorkers);
    }
    if (workers == 0)
        return;
    m_prefetchDoneEvent.Reset();
    // The control thread and every worker are counted before any starts, so WaitForPrefetch cannot
    // see zero between them.
    m_prefetchThreads += workers + 1;
    // The worker list changes only under the prefetch lock; the control thread, which pushes the
    // workers into it, waits until this returns.
    CSectionLock lock(m_prefetchLock);
    StartWorker(m_prefetchWorkers, [this, workers] { PrefetchControlThread(workers); });
}

// Reads the packed files of the whole queue in one query, then starts the
// workers; holding the prefetch lock meanwhile keeps them from starting early.
void CMapSegmentCache::PrefetchControlThread(int workers)
{
    CSectionLock lock(m_prefetchLock);
    // A cancel set before the control thread runs skips the batch read; the workers still start
    // and stop at once on the flag.
    if (!m_cancelPrefetch && m_series->bPacked && !m_prefetches.empty())
        m_series->PrefetchPackedSegments(Pointers(m_prefetches));
    for (int i = 0; i < workers; ++i)
        StartWorker(m_prefetchWorkers, [this] { PrefetchSegmentsThread(); });
    --m_prefetchThreads;
    m_prefetchDoneEvent.Set();
}

void CMapSegmentCache::PrefetchSegmentsThread()
{
    // Cancel is checked before each segment; one already loading is finished and filed first.
    while (!m_cancelPrefetch) {
        std::unique_ptr<CMapSegment> segment;
        {
            CSectionLock lock(m_prefetchLock);
            if (m_prefetches.empty())
                break;
            segment = std::move(m_prefetches.back());
            m_prefetches.pop_back();
        }
        segment->Load();
        // Cache lock, then the loaded lock through IsLoaded: the declared order.
        CSectionLock lock(m_cacheLock);
        // A segment the view loaded meanwhile wins; this copy goes.
        if (!IsCached(segment->GetKey()) && !IsLoaded(segment->GetKey()))
            m_cached.push_back(std::move(segment));
    }
    // Each ending thread sets the event once; WaitForPrefetch rechecks the counter after every
    // wake.
    --m_prefetchThreads;
    m_prefetchDoneEvent.Set();
}

void CMapSegmentCache::WaitForPrefetch()
{
    // Joins happen only after every thread has counted itself out, so they wait only for threads
    // already on their way out.
    while (m_prefetchThreads > 0)
        m_prefetchDoneEvent.Wait();
    JoinPrefetchThreads(false);
}

void CMapSegmentCache::CancelPrefetch()
{
    // The flag stops workers between segments; whatever is still queued is deleted below and would
    // have to be queued again.
    m_cancelPrefetch = 1;
    WaitForPrefetch();
    {
        CSectionLock lock(m_prefetchLock);
        m_prefetches.clear();
    }
    m_cancelPrefetch = 0;
}

void CMapSegmentCache::StartWorker(std::vector<Worker>& workers, std::function<void()> work)
{
    // The flag sits behind a shared pointer because vector growth moves Worker entries, while the
    // thread keeps pointing at one flag.
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers.push_back({std::thread([work = std::move(work), done] {
                           work();
                           *done = true;
                       }),
                       done});
}

void CMapSegmentCache::JoinWorkers(std::vector<Worker>& workers, bool onlyEnded)
{
    for (auto it = workers.begin(); it != workers.end();) {
        // A thread still working stays in the list for a later call.
        if (onlyEnded && !*it->done) {
            ++it;
            continue;
        }
        it->thread.join();
        it = workers.erase(it);
    }
}

void CMapSegmentCache::JoinPrefetchThreads(bool onlyEnded)
{
    // Joined outside the prefetch lock, which the threads take on their way out.
    std::vector<Worker> workers;
    {
        CSectionLock lock(m_prefetchLock);
        workers.swap(m_prefetchWorkers);
    }
    JoinWorkers(workers, onlyEnded);
    CSectionLock lock(m_prefetchLock);
    // Appended, not swapped back: the control thread may have started workers into the emptied
    // list meanwhile.
    for (Worker& worker : workers)
        m_prefetchWorkers.push_back(std::move(worker));
}

void CMapSegmentCache::WaitForLoaders()
{
    for (;;) {
        {
            CSectionLock lock(m_requestLock);
            // Requests that no loader is left to serve are not waited for.
            if (m_activeLoaders == 0 && (m_requests.empty() || m_liveLoaders == 0))
                break;
        }
        m_readyEvent.Wait();
    }
    // With the queue served or left without loaders, every loader is on its way out, so joining
    // all of them returns.
    JoinWorkers(m_loaderThreads, false);
}

void CMapSegmentCache::MoveLoadedToCache()
{
    WaitForLoaders();
    WaitForPrefetch();
    CSectionLock cacheLock(m_cacheLock);
    CSectionLock loadedLock(m_loadedLock);
    // With caching off the loaded segments are not moved, and clear deletes them.
    for (size_t i = m_loaded.size(); i-- > 0;)
        if (m_bCaching)
            m_cached.push_back(std::move(m_loaded[i]));
    m_loaded.clear();
}

void CMapSegmentCache::Flush()
{
    WaitForLoaders();
    WaitForPrefetch();
    MoveLoadedToCache();
    CSectionLock lock(m_cacheLock);
    // Deleted one at a time from the newest end.
    while (!m_cached.empty())
        m_cached.pop_back();
}

int16_t CMapSegmentCache::GetAltitude(CGroundPoint point)
{
    // A series without elevation data answers 0 without looking up a segment.
    if (!m_series->b3D)
        return 0;
    const CStringX key = m_series->GetSegmentKey(point);
    if (key.empty())
        return 0;
    {
        CSectionLock lock(m_loadedLock);
        // The loaded lock stays held while the altitude is read, so PopLoaded cannot take the
        // segment away meanwhile.
        if (const CMapSegment* loaded = FindLoaded(key))
            return static_cast<int16_t>(loaded->GetAltitude(point));
    }
    // Held across take and put-back so no other thread sees the key missing from the cache in
    // between; with caching off nothing is taken and the answer is 0.
    CSectionLock lock(m_cacheLock);
    std::unique_ptr<CMapSegment> cached = TakeFromCache(key);
    if (!cached)
        return 0;
    const int altitude = cached->GetAltitude(point);
    // Asked for, it becomes the most recently used.
    AddToCache(std::move(cached));
    // The altitude is narrowed to int16_t.
    return static_cast<int16_t>(altitude);
}

CMapSegment* CMapSegmentCache::FindLoaded(const CStringX& key) const
{
    CSectionLock lock(m_loadedLock);
    // Searched from the newest end, matching the key exactly.
    for (size_t i = m_loaded.size(); i-- > 0;)
        if (m_loaded[i]->GetKey() == key)
            return m_loaded[i].get();
    return nullptr;
}

bool CMapSegmentCache::IsCached(const CStringX& key) const
{
    CSectionLock lock(m_cacheLock);
    return std::any_of(m_cached.begin(), m_cached.end(),
                       [&key](const std::unique_ptr<CMapSegment>& segment) { return segment->GetKey() == key; });
}

bool CMapSegmentCache::IsLoaded(const CStringX& key) const
{
    return FindLoaded(key) != nullptr;
}

std::unique_ptr<CMapSegment> CMapSegmentCache::TakeFromCache(const CStringX& key)
{
    CSectionLock lock(m_cacheLock);
    // With caching off nothing is found, so Request creates a fresh segment.
    if (!m_bCaching)
        return nullptr;
    for (auto it = m_cached.begin(); it != m_cached.end(); ++it)
        if ((*it)->GetKey() == key) {
            std::unique_ptr<CMapSegment> segment = std::move(*it);
            m_cached.erase(it);
            // Taking a segment stamps its last use with the current tick count.
            segment->SetLastUse(GetTickCount32());
            return segment;
        }
    return nullptr;
}

double CMapSegmentCache::CachedBytes() const
{
    CSectionLock lock(m_cacheLock);
    // Summed as a double, as Trim's budget arithmetic is.
    double bytes = 0;
    for (const auto& segment : m_cached)
        bytes += segment->GetByteSize();
    return bytes;
}

CMapSegment* CMapSegmentCache::WaitForSegment(const CStringX& key)
{
    for (;;) {
        if (CMapSegment* segment = FindLoaded(key))
            return segment;
        // Checked once more after loading ends, since the last loader may have filed the segment
        // between the two checks.
        if (!RequestsPending())
            return FindLoaded(key);
        m_readyEvent.Wait();
    }
}

int CMapSegmentCache::GetCachedCount() const
{
    // Each count is a snapshot taken under its list's lock and may change at once.
    CSectionLock lock(m_cacheLock);
    return static_cast<int>(m_cached.size());
}

int CMapSegmentCache::GetLoadedCount() const
{
    CSectionLock lock(m_loadedLock);
    return static_cast<int>(m_loaded.size());
}

int CMapSegmentCache::GetRequestCount() const
{
    CSectionLock lock(m_requestLock);
    return static_cast<int>(m_requests.size());
}

int CMapSegmentCache::GetPrefetchCount() const
{
    CSectionLock lock(m_prefetchLock);
    return static_cast<int>(m_prefetches.size());
}
