// The raster viewport's draw: the tile grid, the pass that paints cached
// segments at once, the loader jobs on the viewport's worker pool (or the
// printer's loading on this thread), the user features over the map, and
// prefetching around the view.
#include "render/QuillonViewPort.h"

#include "foundation/DebugLog.h"
#include "foundation/Printer.h"
#include "foundation/Utilities.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/MapSegmentCache.h"
#include "geodata/series/SourceMap.h"
#include "render/PainterClip.h"
#include "render/PrintPage.h"
#include "render/ViewWindow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using tarnwick::TruncateToInt;

namespace {

constexpr int kMaxPrefetchThreads = 3;

// Runs the action when the scope ends, however it ends.
template <typename Action>
class AtExit {
public:
    explicit AtExit(Action action) : m_action(std::move(action)) {}
    ~AtExit() { m_action(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    Action m_action;
};

bool IsQueued(const std::vector<CMapSegment*>& queue, const CMapSegment* segment)
{
    return std::find(queue.begin(), queue.end(), segment) != queue.end();
}

CMapSegment* PopFront(std::vector<CMapSegment*>& queue)
{
    CMapSegment* first = queue.front();
    queue.erase(queue.begin());
    return first;
}

// The first segment of a queue, taken under the queue's lock; null when the
// queue is empty. A counter given grows by one with the segment taken.
CMapSegment* TakeFirst(CriticalSection& lock, std::vector<CMapSegment*>& queue, int* taken = nullptr)
{
    CSectionLock hold(lock);
    if (queue.empty())
        return nullptr;
    if (taken)
        ++*taken;
    return PopFront(queue);
}

} // namespace

std::vector<CQuillonViewPort::Tile> CQuillonViewPort::LayOutTiles() const
{
    std::vector<Tile> tiles;
    const CSourceMap* series = GetSourceMap();
    const QSize tile = GetTileSize();
    if (!series || tile.width() < 1 || tile.height() < 1)
        return tiles;
    const QRect view = GetViewRect();
    const int64_t groundWidth = series->iSegmentGroundWidth;
    const int64_t groundHeight = series->iSegmentGroundHeight;
    if (groundWidth < 1 || groundHeight < 1)
        return tiles;
    // The segment under the top-left corner, counted from the series' origin
    // downwards: west and north of the origin the grid goes on with columns
    // and rows of its own where the series has nothing, painted white. The
    // corner lies in it, so the first tile never starts right of the view or
    // below it.
    const double firstColumn = std::floor((GetLeftEasting() - series->iEastOrigin) / double(groundWidth));
    const double firstRow = std::floor((series->iNorthOrigin - GetTopNorthing()) / double(groundHeight));
    const double segmentLeft = series->iEastOrigin + firstColumn * double(groundWidth);
    const double segmentTop = series->iNorthOrigin - firstRow * double(groundHeight);
    const int xOffset = TruncateToInt((GetLeftEasting() - segmentLeft) * GetXScale() + 0.5);
    const int yOffset = TruncateToInt((segmentTop - GetTopNorthing()) * GetYScale() + 0.5);
    const int columns = (view.width() + xOffset + tile.width() - 1) / tile.width();
    const int rows = (tile.height() + view.height() + yOffset - 1) / tile.height();
    tiles.reserve(static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(std::max(columns, 0)));
    // On paper a tile spans exactly its segment's ground, its edges rounded
    // to device pixels: tiles of a whole number of pixels each would drift
    // from the map's true scale by up to half a pixel a tile, which across a
    // page parts the map from its grid labels and its corner from the grid.
    const bool exact = IsPrinting();
    const auto edgeX = [&](int column) {
        return view.left() +
               TruncateToInt(std::floor((segmentLeft + double(column) * groundWidth - GetLeftEasting()) * GetXScale() +
                                        0.5));
    };
    const auto edgeY = [&](int row) {
        return view.top() +
               TruncateToInt(std::floor((GetTopNorthing() - (segmentTop - double(row) * groundHeight)) * GetYScale() +
                                        0.5));
    };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            Tile t;
            if (exact)
                t.rect = QRect(QPoint(edgeX(j), edgeY(i)), QPoint(edgeX(j + 1) - 1, edgeY(i + 1) - 1));
            else
                t.rect = QRect(view.left() + j * tile.width() - xOffset, view.top() + i * tile.height() - yOffset,
                               tile.width(), tile.height());
            t.outside = firstColumn + j < 0 || firstRow + i < 0;
            // Two metres inside the segment, clear of its edges.
            t.north = TruncateToInt(segmentTop - 2 - double(i) * groundHeight);
            t.east = TruncateToInt(segmentLeft + 2 + double(j) * groundWidth);
            tiles.push_back(t);
        }
    }
    return tiles;
}

void CQuillonViewPort::Draw(QPainter* dc, int, int left, int top, int right, int bottom)
{
    m_targetDC = dc;
    SetPrinting(tarnwick::PaintsPrintout(dc));
    if (GetViewRect().width() < 1 || GetLeftEasting() == 0)
        return;
    dc->setClipRect(GetViewRect(), Qt::IntersectClip);
    const std::vector<Tile> tiles = LayOutTiles();
    const QRegion visible = tarnwick::VisibleRegion(*dc);
    const bool printing = IsPrinting();
    // What the window showed there before goes, as a missing segment's does.
    for (const Tile& tile : tiles)
        if (tile.outside && tarnwick::RectVisible(visible, tile.rect))
            dc->fillRect(tile.rect, Qt::white);

    // Pass 1 only for a caching screen viewport: segments made without
    // caching are owned by the draw and would not be found again by pass 2.
    bool waitCursor = false;
    if (printing || !IsCaching() || !QueueCachedTiles(tiles, visible))
        waitCursor = QueueAndLoadTiles(tiles, visible, printing) && GetWindow();
    if (waitCursor)
        GetWindow()->BeginWaitCursor();
    PaintReadySegments(*dc, printing);

    DrawUserFeatures(dc, 0, left, top, right, bottom);
    if (m_prefetchThreadsRunning == 0 && !printing && !IsPreview())
        StartPrefetch();
    if (waitCursor)
        GetWindow()->EndWaitCursor();
    m_targetDC = nullptr;
}

CMapSegment* CQuillonViewPort::SegmentOfVisibleTile(const Tile& tile, const QRegion& visible)
{
    if (tile.outside || !tarnwick::RectVisible(visible, tile.rect))
        return nullptr;
    const QSize size = GetTileSize();
    CMapSegment* segment = GetSegment(tile.north, tile.east, size.width(), size.height());
    if (segment)
        segment->SetScreenRect(tile.rect);
    return segment;
}

bool CQuillonViewPort::QueueCachedTiles(const std::vector<Tile>& tiles, const QRegion& visible)
{
    std::vector<CMapSegment*> ready;
    for (const Tile& tile : tiles) {
        CMapSegment* segment = SegmentOfVisibleTile(tile, visible);
        if (!segment)
            continue;
        ready.push_back(segment);
        if (!IsSegmentLoaded(segment)) {
            for (CMapSegment* taken : ready)
                DoneWithSegment(taken);
            return false;
        }
    }
    CSectionLock lock(m_queueLock);
    m_readyQueue = std::move(ready);
    return true;
}

bool CQuillonViewPort::QueueAndLoadTiles(const std::vector<Tile>& tiles, const QRegion& visible, bool printing)
{
    WaitForPrefetch();
    {
        CSectionLock lock(m_queueLock);
        m_readyQueue.clear();
    }
    for (const Tile& tile : tiles)
        if (CMapSegment* segment = SegmentOfVisibleTile(tile, visible))
            QueueSegmentForDraw(segment);
    m_readyEvent.Reset();
    // A printout loads each segment just before painting it (PrintSegments).
    if (printing)
        return false;
    int waiting = 0;
    {
        CSectionLock lock(m_queueLock);
        waiting = static_cast<int>(m_loadQueue.size());
    }
    StartLoaders(CMapSegmentCache::LoaderThreadCount(waiting));
    // Decided before the loaders could empty the queue.
    return waiting > 0;
}

void CQuillonViewPort::PaintReadySegments(QPainter& painter, bool printing)
{
    if (printing) {
        PrintSegments(painter);
        return;
    }
    while (CMapSegment* segment = GetNextReadySegment()) {
        segment->Draw(painter, segment->GetScreenRect());
        DoneWithSegment(segment);
    }
}

void CQuillonViewPort::PrintSegments(QPainter& painter)
{
    // One segment at a time, loaded on this thread, painted and let go: at
    // printer resolution a page's segments together weigh as much as the page.
    CPrinter* printer = CPrinter::FromPainter(&painter);
    const auto aborted = [printer] { return printer && printer->IsAborted(); };
    for (;;) {
        CMapSegment* segment = TakeFirst(m_queueLock, m_readyQueue);
        if (!segment) {
            segment = TakeFirst(m_queueLock, m_loadQueue);
            if (!segment)
                return;
            // A cancelled printout paints nothing more, so it loads nothing more.
            if (!aborted())
                LoadSegment(*segment, LoadKind::Draw);
        }
        // The progress window's Cancel sets the printer's aborted flag.
        PumpMessages();
        if (!aborted())
            segment->Draw(painter, segment->GetScreenRect());
        DoneWithSegment(segment);
    }
}

void CQuillonViewPort::QueueSegmentForDraw(CMapSegment* segment)
{
    const bool loaded = IsSegmentLoaded(segment);
    bool queued = false;
    {
        CSectionLock lock(m_queueLock);
        if (!IsQueued(m_readyQueue, segment) && !IsQueued(m_loadQueue, segment)) {
            (loaded ? m_readyQueue : m_loadQueue).push_back(segment);
            queued = true;
        }
    }
    if (!queued)
        DoneWithSegment(segment);
}

void CQuillonViewPort::LoadThreadProc()
{
    while (CMapSegment* segment = TakeFirst(m_queueLock, m_loadQueue, &m_inProgress)) {
        // Never throws: a failed load leaves the segment to be painted white.
        LoadSegment(*segment, LoadKind::Draw);
        {
            CSectionLock lock(m_queueLock);
            m_readyQueue.push_back(segment);
            --m_inProgress;
        }
        m_readyEvent.Set();
    }
}

CMapSegment* CQuillonViewPort::GetNextReadySegment()
{
    for (;;) {
        {
            CSectionLock lock(m_queueLock);
            if (!m_readyQueue.empty())
                return PopFront(m_readyQueue);
            if (m_loadQueue.empty() && m_inProgress == 0)
                return nullptr;
        }
        m_readyEvent.Wait();
    }
}

void CQuillonViewPort::StartLoaders(int count)
{
    if (count < 1)
        return;
    // A loader job that finds the load queue empty ends at once, so loaders
    // left over from one draw cannot outlast it by more than that look.
    const int posted = m_workers.Post([this] { LoadThreadProc(); }, count);
    m_loaderRuns += posted;
    if (posted == 0) {
        DebugLog("No segment loader thread could start: the drawing thread loads the segments");
        LoadThreadProc();
    }
}

void CQuillonViewPort::StartPrefetch()
{
    const CSourceMap* series = GetSourceMap();
    // Segments made without caching belong to the draw that made them.
    if (!series || !IsCaching())
        return;

    const QSize tile = GetTileSize();
    const QRect view = GetViewRect();
    const int pixelWidth = series->iSegmentPixelWidth;
    const int pixelHeight = series->iSegmentPixelHeight;
    const int step = std::max(pixelWidth / 2, 1);
    const double percent = GetZoomPercentShown() > 0 ? GetZoomPercentShown() : 100.0;
    const int mx = TruncateToInt(pixelWidth * 100 / percent * 0.5);
    const int my = TruncateToInt(pixelHeight * 100 / percent * 0.5);
    auto sample = [&](int x, int y) {
        const CGroundPoint ground = ScreenToGround(view.left() + x, view.top() + y);
        if (CMapSegment* segment = GetSegment(ground.north, ground.east, tile.width(), tile.height()))
            QueuePrefetch(segment);
    };
    for (int x = -mx; x <= view.width() + mx; x += step) {
        sample(x, -my);
        sample(x, view.height() + my);
    }
    for (int y = pixelHeight / 2 - my; y <= view.height() + my - pixelHeight / 2; y += step) {
        sample(-mx, y);
        sample(view.width() + mx, y);
    }

    int queued = 0;
    {
        CSectionLock lock(m_prefetchLock);
        queued = static_cast<int>(m_prefetchQueue.size());
    }
    if (queued == 0)
        return;
    m_prefetchDoneEvent.Reset();
    const int count = std::min(queued, kMaxPrefetchThreads);
    m_prefetchThreadsRunning = count;
    const int posted = m_workers.Post([this] { PrefetchThreadProc(); }, count);
    m_prefetchRuns += posted;
    if (posted == 0) {
        m_prefetchThreadsRunning = 0;
        // Nobody will take them: they are no longer in use.
        std::vector<CMapSegment*> dropped;
        {
            CSectionLock lock(m_prefetchLock);
            dropped.swap(m_prefetchQueue);
        }
        for (CMapSegment* segment : dropped)
            DoneWithSegment(segment);
    }
}

void CQuillonViewPort::QueuePrefetch(CMapSegment* segment)
{
    // A decoded segment needs no thread; a second sample of one segment adds nothing.
    bool queued = false;
    if (!IsSegmentLoaded(segment)) {
        CSectionLock lock(m_prefetchLock);
        if (!IsQueued(m_prefetchQueue, segment)) {
            m_prefetchQueue.push_back(segment);
            queued = true;
        }
    }
    if (!queued)
        DoneWithSegment(segment);
}

void CQuillonViewPort::PrefetchThreadProc()
{
    // The end is signalled on every way out, so WaitForPrefetch never hangs.
    AtExit signalEnd([this] {
        --m_prefetchThreadsRunning;
        m_prefetchDoneEvent.Set();
    });
    while (CMapSegment* segment = TakeFirst(m_prefetchLock, m_prefetchQueue)) {
        if (!IsSegmentLoaded(segment))
            LoadSegment(*segment, LoadKind::Prefetch);
        DoneWithSegment(segment);
    }
}

void CQuillonViewPort::WaitForPrefetch()
{
    // A prefetch job touches no segment after it has counted itself out.
    while (m_prefetchThreadsRunning > 0)
        m_prefetchDoneEvent.Wait();
}

void CQuillonViewPort::DrawUserFeatures(QPainter* dc, int, int, int, int, int)
{
    if (!AreUserFeaturesShown() || !GetVisibleFeatures())
        return;
    // Only where the map was just drawn: elsewhere the window shows the
    // features already (a scroll moved them with the map), and drawing them
    // over themselves would thicken their lines and labels. The clip cuts a
    // feature exactly where the pixels beside it show the rest of it.
    DrawFeaturesOver(*dc, tarnwick::ClipBox(tarnwick::VisibleRegion(*dc)));
}
