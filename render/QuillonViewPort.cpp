// The raster viewport's segment cache: segments by ground point and pixel
// size, their use counts, least-recently-used trimming, and the look-ups of
// altitude and colour; also scrolling, zooming and handing the cache over.
#include "render/QuillonViewPort.h"

#include "foundation/DebugLog.h"
#include "foundation/QuillonOptions.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "render/ViewWindow.h"

#include <algorithm>
#include <chrono>
#include <exception>

using tarnwick::TruncateToInt;

namespace {

// The options' two segment flags; both off without options.
struct SegmentFlags {
    explicit SegmentFlags(const CQuillonOptions* options)
        : addGrid(options && options->AddGrid), addOverlay(options && options->AddOverlay)
    {
    }
    bool addGrid;
    bool addOverlay;
};

bool IsSegmentOf(const CMapSegment& segment, const CMapRect& rect)
{
    return segment.GetLeft() == rect.left && segment.GetTop() == rect.top;
}

bool Holds(const CMapSegment& segment, int north, int east)
{
    return segment.GetLeft() <= east && east < segment.GetRight() && segment.GetBottom() < north &&
           north <= segment.GetTop();
}

} // namespace

CQuillonViewPort::CQuillonViewPort(CSourceMap* series, tarnwick::IViewWindow* window)
    : CBaseQuillonViewPort(series, window), m_budget(series && series->bDigital ? kVectorBudget : kRasterBudget)
{
    SetCaching(true);
}

CQuillonViewPort::~CQuillonViewPort()
{
    WaitForPrefetch();
    ClearCache();
}

void CQuillonViewPort::SetThreadStarter(ThreadStarter starter)
{
    m_workers.SetThreadStarter(std::move(starter));
}

void CQuillonViewPort::SetSegmentLoader(SegmentLoader loader)
{
    m_loadSegment = std::move(loader);
}

void CQuillonViewPort::SetTickSource(TickSource ticks)
{
    m_ticks = std::move(ticks);
}

uint64_t CQuillonViewPort::Ticks() const
{
    if (m_ticks)
        return m_ticks();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QSize CQuillonViewPort::GetTileSize() const
{
    const CSourceMap* series = GetSourceMap();
    if (!series)
        return {};
    return QSize(TruncateToInt(series->iSegmentGroundWidth * GetXScale() + 0.5),
                 TruncateToInt(series->iSegmentGroundHeight * GetYScale() + 0.5));
}

CQuillonViewPort::CacheEntry* CQuillonViewPort::FindEntry(const CMapSegment* segment)
{
    for (CacheEntry& entry : m_cache)
        if (entry.segment.get() == segment)
            return &entry;
    return nullptr;
}

const CQuillonViewPort::CacheEntry* CQuillonViewPort::FindEntry(const CMapSegment* segment) const
{
    return const_cast<CQuillonViewPort*>(this)->FindEntry(segment);
}

CMapSegment* CQuillonViewPort::GetSegment(int north, int east, int pixelWidth, int pixelHeight)
{
    CSourceMap* series = GetSourceMap();
    if (!series)
        return nullptr;
    const SegmentFlags options(GetOptions());
    // The cache is searched by the rectangle of the segment holding the point.
    const CMapRect rect = series->GetSegmentRect({north, east});
    CSectionLock lock(m_cacheLock);
    if (IsCaching()) {
        for (auto entry = m_cache.rbegin(); entry != m_cache.rend(); ++entry) {
            if (entry->width == pixelWidth && entry->height == pixelHeight && IsSegmentOf(*entry->segment, rect)) {
                entry->lastUse = Ticks();
                ++entry->users;
                return entry->segment.get();
            }
        }
    }
    const bool drawGrid = !series->bSeriesHasGrid && series->iGridSpacingX >= 1 && options.addGrid;
    std::unique_ptr<CMapSegment> segment = series->CreateSegment(north, east, pixelWidth, pixelHeight, IsPrinting(),
                                                                 drawGrid, options.addOverlay, GetDetailLevel());
    if (!segment)
        return nullptr;
    CMapSegment* made = segment.get();
    if (!IsCaching()) {
        m_uncached.push_back(std::move(segment));
        return made;
    }
    CacheEntry entry;
    entry.segment = std::move(segment);
    entry.width = pixelWidth;
    entry.height = pixelHeight;
    entry.lastUse = Ticks();
    entry.users = 1;
    m_cache.push_back(std::move(entry));
    TrimCache();
    return made;
}

void CQuillonViewPort::DoneWithSegment(CMapSegment* segment)
{
    {
        CSectionLock lock(m_cacheLock);
        if (CacheEntry* entry = FindEntry(segment)) {
            if (entry->users > 0)
                --entry->users;
            return;
        }
    }
    auto owned = std::find_if(m_uncached.begin(), m_uncached.end(),
                              [segment](const std::unique_ptr<CMapSegment>& held) { return held.get() == segment; });
    if (owned != m_uncached.end())
        m_uncached.erase(owned);
}

bool CQuillonViewPort::IsSegmentLoaded(CMapSegment* segment) const
{
    {
        CSectionLock lock(m_cacheLock);
        if (const CacheEntry* entry = FindEntry(segment))
            return entry->loaded;
    }
    return segment->IsLoaded();
}

void CQuillonViewPort::LoadSegment(CMapSegment& segment, LoadKind kind)
{
    try {
        if (m_loadSegment)
            m_loadSegment(segment, kind);
        else
            segment.Load();
    } catch (const std::exception& error) {
        DebugLog(CStringX("Loading segment ") + segment.GetPath() + " failed: " + error.what());
    } catch (...) {
        DebugLog(CStringX("Loading segment ") + segment.GetPath() + " failed");
    }
    const bool loaded = segment.IsLoaded();
    const QImage& image = segment.GetImage();
    const double bytes = image.isNull() ? 0.0 : 3.0 * image.width() * image.height();
    CSectionLock lock(m_cacheLock);
    if (CacheEntry* entry = FindEntry(&segment)) {
        entry->loaded = loaded;
        entry->bytes = bytes;
    }
}

double CQuillonViewPort::GetCacheBytes() const
{
    CSectionLock lock(m_cacheLock);
    double bytes = 0.0;
    for (const CacheEntry& entry : m_cache)
        bytes += entry.bytes;
    return bytes;
}

double CQuillonViewPort::GetCacheBudget() const
{
    return m_budget;
}

int CQuillonViewPort::GetCachedCount() const
{
    CSectionLock lock(m_cacheLock);
    return static_cast<int>(m_cache.size());
}

int CQuillonViewPort::GetSegmentsInUse() const
{
    CSectionLock lock(m_cacheLock);
    return static_cast<int>(
        std::count_if(m_cache.begin(), m_cache.end(), [](const CacheEntry& entry) { return entry.users > 0; }));
}

// Called with the cache lock held, after each insertion.
void CQuillonViewPort::TrimCache()
{
    const uint64_t now = Ticks();
    for (;;) {
        double bytes = 0.0;
        for (const CacheEntry& entry : m_cache)
            bytes += entry.bytes;
        if (bytes <= m_budget || m_cache.size() < 3)
            return;
        std::stable_sort(m_cache.begin(), m_cache.end(),
                         [](const CacheEntry& a, const CacheEntry& b) { return a.lastUse < b.lastUse; });
        auto oldest = std::find_if(m_cache.begin(), m_cache.end(), [now](const CacheEntry& entry) {
            return entry.users == 0 && entry.lastUse < now;
        });
        if (oldest == m_cache.end())
            return;
        m_cache.erase(oldest);
    }
}

CMapSegment* CQuillonViewPort::FindCachedSegment(int north, int east)
{
    CSectionLock lock(m_cacheLock);
    for (auto entry = m_cache.rbegin(); entry != m_cache.rend(); ++entry) {
        if (Holds(*entry->segment, north, east)) {
            entry->lastUse = Ticks();
            return entry->segment.get();
        }
    }
    return nullptr;
}

void CQuillonViewPort::ClearCache()
{
    WaitForPrefetch();
    std::vector<CacheEntry> doomed;
    {
        CSectionLock lock(m_cacheLock);
        doomed.swap(m_cache);
    }
    // Newest first.
    while (!doomed.empty())
        doomed.pop_back();
}

void CQuillonViewPort::TransferCachedSegments(CQuillonViewPort* other)
{
    // No prefetch thread of either viewport may hold a segment that changes hands.
    WaitForPrefetch();
    other->WaitForPrefetch();
    other->ClearCache();
    std::vector<CacheEntry> moving;
    {
        CSectionLock lock(m_cacheLock);
        moving.swap(m_cache);
    }
    CSectionLock lock(other->m_cacheLock);
    for (auto entry = moving.rbegin(); entry != moving.rend(); ++entry) {
        entry->users = 0;
        other->m_cache.push_back(std::move(*entry));
    }
}

void CQuillonViewPort::Scroll(int dx, int dy)
{
    if (tarnwick::IViewWindow* window = GetWindow())
        window->FillWhite(window->ScrollPixels(dx, dy), false);
    ClearHitCache();
    MoveByPixels(dx, dy);
}

void CQuillonViewPort::SetZoom(int level, bool keepOrigin)
{
    WaitForPrefetch();
    CBaseQuillonViewPort::SetZoom(level, keepOrigin);
}

int CQuillonViewPort::GetAltitude(int north, int east)
{
    const CSourceMap* series = GetSourceMap();
    if (!series || !series->b3D)
        return 0;
    const QSize tile = GetTileSize();
    CMapSegment* segment = GetSegment(north, east, tile.width(), tile.height());
    if (!segment)
        return 0;
    // Only a loaded segment has read its elevation grid; nothing is loaded here.
    const int altitude = IsSegmentLoaded(segment) ? segment->GetAltitude({north, east}) : 0;
    DoneWithSegment(segment);
    return static_cast<int16_t>(altitude);
}

uint32_t CQuillonViewPort::GetPixelColour(int, int north, int east)
{
    const QSize tile = GetTileSize();
    CMapSegment* segment = GetSegment(north, east, tile.width(), tile.height());
    if (!segment)
        return 0;
    uint32_t colour = 0;
    if (IsSegmentLoaded(segment) && tile.width() > 0 && tile.height() > 0) {
        // A segment shown at three times its own size or more keeps a smaller
        // image: the tile's pixel is found in it proportionally.
        const QImage& image = segment->GetImage();
        const double xScale = GetXScale() * image.width() / tile.width();
        const double yScale = GetYScale() * image.height() / tile.height();
        const int x = TruncateToInt((east - segment->GetLeft()) * xScale + 0.5);
        const int y = TruncateToInt((segment->GetTop() - north) * yScale + 0.5);
        colour = segment->GetPixelColour(x, y);
    }
    DoneWithSegment(segment);
    return colour;
}

uint32_t CQuillonViewPort::HitTestFeatureId(int x, int y)
{
    return HitTestFeatureIdCached(x, y);
}
