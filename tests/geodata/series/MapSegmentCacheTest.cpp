// The segment cache: loader thread counts, last-in-first-out loading, print
// loads on this thread or on the loaders, taking segments as they are ready,
// handing them back, retiring, trimming, prefetch passes and their
// cancelling, altitudes, and flushing. Loads are held at the
// load hook where a case depends on what runs when.
#include "foundation/QuillonOptions.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/MapSegmentCache.h"
#include "geodata/series/SourceMap.h"
#include "SegmentLoadGate.h"
#include "SeriesTestHelpers.h"
#include "support/RasterSegmentWriter.h"
#include "support/SeriesFolderWriter.h"
#include "support/TestPatternJpeg.h"

#include <gtest/gtest.h>

#include <thread>

namespace map_segment_cache_test {

using series_test::kEast;
using series_test::kNorth;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

CStringX Key(int row, int column)
{
    return FormatSegmentKey(row * 400, column * 400);
}

// A raster folder series of 4 × 4 small segments with elevation grids.
class SegmentCache : public series_test::TwoMapsFolders {
protected:
    SegmentCache()
    {
        SeriesFolderWriter writer(primary / "Topo", ".jpg");
        const std::string jpeg = MakeTestPatternJpeg(64, 64, 80);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                ElevationGridData grid{2, 2, std::vector<int16_t>(4, static_cast<int16_t>(100 * row + column))};
                writer.Add(row * 400, column * 400, RasterSegmentBytes(jpeg, &grid));
            }
        SeriesRow row = series_test::RowWithPath("Topo");
        row.b3D = true;
        series = Load(row);
    }

    // Each loaded segment's key, as PopLoaded hands them out.
    static std::vector<CStringX> PopAll(CMapSegmentCache& cache, std::vector<std::unique_ptr<CMapSegment>>* keep = {})
    {
        std::vector<CStringX> keys;
        while (std::unique_ptr<CMapSegment> segment = cache.PopLoaded()) {
            keys.push_back(segment->GetKey());
            EXPECT_TRUE(segment->IsLoaded());
            if (keep)
                keep->push_back(std::move(segment));
        }
        return keys;
    }

    std::unique_ptr<CSourceMap> series;
};

} // namespace

TEST(MapSegmentCache, LoaderThreadsGrowWithTheRequests)
{
    const std::pair<int, int> table[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}, {100, 4}};
    for (auto [requests, threads] : table)
        EXPECT_EQ(CMapSegmentCache::LoaderThreadCount(requests), threads) << requests;
}

TEST_F(SegmentCache, APassRunsTheExpectedNumberOfLoadersAtOnce)
{
    for (auto [requests, threads] : {std::pair{3, 2}, {6, 4}, {1, 1}}) {
        SegmentLoadGate gate;
        CMapSegmentCache cache(series.get());
        for (int i = 0; i < requests; ++i)
            cache.Request(Key(i / 4, i % 4), 64, 64);
        cache.StartLoading();
        gate.WaitUntilHeld(threads);
        // No further loader can be waiting at the gate.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(gate.Held(), threads) << requests;
        gate.Release();
        EXPECT_EQ(PopAll(cache).size(), static_cast<size_t>(requests));
        EXPECT_EQ(gate.Threads().size(), static_cast<size_t>(threads));
    }
}

TEST_F(SegmentCache, RequestsAreServedLastInFirstOut)
{
    SegmentLoadGate gate([](const CMapSegment&) { return false; }); // records, holds nothing
    CMapSegmentCache cache(series.get());
    cache.m_bPrintMode = true; // one loader, on this thread
    for (int column = 0; column < 4; ++column)
        cache.Request(Key(0, column), 64, 64);
    cache.StartLoading();
    EXPECT_EQ(gate.Threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    // Loaded last in first out, taken from the end of the loaded list.
    EXPECT_EQ(PopAll(cache), (std::vector<CStringX>{Key(0, 0), Key(0, 1), Key(0, 2), Key(0, 3)}));
}

// A page asks for a few segments at a time and has them rendered on the
// loaders, in print mode, as the screen's are.
TEST_F(SegmentCache, PrintLoadsRunOnTheLoadersWhenTheOwnerAsks)
{
    SegmentLoadGate gate;
    CMapSegmentCache cache(series.get());
    cache.m_bPrintMode = true;
    cache.m_bPrintOnLoaders = true;
    for (int column = 0; column < 4; ++column)
        cache.Request(Key(1, column), 64, 64);
    cache.StartLoading();
    gate.WaitUntilHeld(3); // four requests: three loaders at once
    gate.Release();
    std::vector<std::unique_ptr<CMapSegment>> segments;
    EXPECT_EQ(PopAll(cache, &segments).size(), 4u);
    for (const auto& segment : segments)
        EXPECT_TRUE(segment->IsPrintMode());
    EXPECT_EQ(gate.Threads().size(), 3u);
    EXPECT_EQ(gate.Threads().count(std::this_thread::get_id()), 0u);
}

TEST_F(SegmentCache, PopLoadedWaitsWhileASegmentIsStillToCome)
{
    SegmentLoadGate gate;
    CMapSegmentCache cache(series.get());
    EXPECT_EQ(cache.PopLoaded(), nullptr); // nothing requested: at once
    cache.Request(Key(1, 1), 64, 64);
    cache.Request(Key(1, 2), 64, 64);
    cache.StartLoading();
    gate.WaitUntilHeld(2);
    std::vector<CStringX> keys;
    std::thread taker([&] { keys = PopAll(cache); });
    gate.Release();
    taker.join();
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(cache.PopLoaded(), nullptr);
}

TEST_F(SegmentCache, ARequestForALoadedKeyAddsNothing)
{
    CMapSegmentCache cache(series.get());
    cache.Request(Key(0, 0), 64, 64);
    cache.StartLoading();
    cache.WaitForLoaders();
    ASSERT_EQ(cache.GetLoadedCount(), 1);
    CMapSegment* loaded = cache.FindLoaded(Key(0, 0));
    cache.Request(Key(0, 0), 64, 64);
    EXPECT_EQ(cache.GetRequestCount(), 0);
    cache.StartLoading();
    std::unique_ptr<CMapSegment> segment = cache.PopLoaded();
    EXPECT_EQ(segment.get(), loaded);
    EXPECT_EQ(cache.PopLoaded(), nullptr);
}

TEST_F(SegmentCache, HandedBackSegmentsAreTakenAgainOrDeleted)
{
    CMapSegmentCache cache(series.get());
    cache.Request(Key(0, 0), 64, 64);
    cache.Request(Key(0, 1), 64, 64);
    cache.StartLoading();
    std::vector<std::unique_ptr<CMapSegment>> segments;
    PopAll(cache, &segments);
    ASSERT_EQ(segments.size(), 2u);
    CMapSegment* first = segments[0].get();
    const CStringX firstKey = first->GetKey();
    cache.AddToCache(std::move(segments[0]));
    EXPECT_TRUE(cache.IsCached(firstKey));
    // The same key again, or anything with caching off, is deleted (ASan sees no leak).
    auto duplicate = series->CreateSegmentFromKey(firstKey, 64, 64, false, false, false, 2);
    cache.AddToCache(std::move(duplicate));
    EXPECT_EQ(cache.GetCachedCount(), 1);
    cache.m_bCaching = false;
    cache.AddToCache(std::move(segments[1]));
    EXPECT_EQ(cache.GetCachedCount(), 1);
    EXPECT_EQ(cache.TakeFromCache(firstKey), nullptr); // caching off: not looked up
    cache.m_bCaching = true;

    // A request revives the cached segment without loading it again.
    SegmentLoadGate gate;
    cache.Request(firstKey, 64, 64);
    EXPECT_EQ(cache.GetCachedCount(), 0);
    cache.StartLoading();
    std::unique_ptr<CMapSegment> revived = cache.PopLoaded();
    EXPECT_EQ(revived.get(), first);
    EXPECT_EQ(gate.Loads(), 0);
    EXPECT_NE(revived->GetLastUse(), 0u);
}

TEST_F(SegmentCache, InvisibleLoadedSegmentsRetireToTheCache)
{
    CMapSegmentCache cache(series.get());
    for (int column = 0; column < 3; ++column)
        cache.Request(Key(2, column), 64, 64);
    cache.StartLoading();
    cache.WaitForLoaders();
    cache.RetireInvisible({Key(2, 1)});
    EXPECT_EQ(cache.GetLoadedCount(), 1);
    EXPECT_TRUE(cache.IsLoaded(Key(2, 1)));
    EXPECT_TRUE(cache.IsCached(Key(2, 0)));
    EXPECT_TRUE(cache.IsCached(Key(2, 2)));
}

TEST_F(SegmentCache, TrimEvictsTheOldestBeyondTheBudget)
{
    struct Case {
        int count;
        double mebibytes;
        int kept;
    };
    // 10 × 20 MiB: T = 400 MiB, k = trunc(144 / 40) = 3, the 4 oldest go.
    // 6 × 200 MiB: k = trunc(2144 / 400) = 5, all six go.
    const Case cases[] = {{10, 20, 6}, {4, 100, 4}, {5, 25, 5}, {5, 26, 4}, {6, 200, 0}};
    for (const Case& c : cases) {
        CMapSegmentCache cache(series.get());
        for (int i = 0; i < c.count; ++i) {
            auto segment = series->CreateSegmentFromKey(FormatSegmentKey(i * 400, 0), 64, 64, false, false, false, 2);
            segment->SetByteSize(c.mebibytes * kMiB);
            cache.AddToCache(std::move(segment));
        }
        cache.Trim();
        EXPECT_EQ(cache.GetCachedCount(), c.kept) << c.count << " x " << c.mebibytes;
        // The newest are kept.
        EXPECT_EQ(cache.IsCached(FormatSegmentKey((c.count - 1) * 400, 0)), c.kept > 0);
        EXPECT_EQ(cache.IsCached(FormatSegmentKey(0, 0)), c.kept == c.count);
    }
}

TEST_F(SegmentCache, PrefetchedSegmentsGoToTheCache)
{
    CMapSegmentCache cache(series.get());
    cache.Prefetch(Key(3, 0), 64, 64);
    cache.Prefetch(Key(3, 1), 64, 64);
    cache.StartPrefetch();
    cache.WaitForPrefetch();
    EXPECT_EQ(cache.GetCachedCount(), 2);
    EXPECT_EQ(cache.GetPrefetchCount(), 0);
    // A cached key is not prefetched again.
    cache.Prefetch(Key(3, 1), 64, 64);
    EXPECT_EQ(cache.GetPrefetchCount(), 0);
    cache.StartPrefetch(); // nothing queued: no pass
    cache.WaitForPrefetch();
    EXPECT_EQ(cache.GetCachedCount(), 2);
}

TEST_F(SegmentCache, APrefetchOfAKeyLoadedMeanwhileIsDropped)
{
    // Hold only the prefetch worker's load.
    std::thread::id viewer = std::this_thread::get_id();
    std::atomic<bool> holding{true};
    SegmentLoadGate gate([&](const CMapSegment&) { return holding.load(); });
    CMapSegmentCache cache(series.get());
    cache.Prefetch(Key(1, 3), 64, 64);
    cache.StartPrefetch();
    gate.WaitUntilHeld(1);
    holding = false;
    cache.m_bPrintMode = true; // the view's load runs here, past the gate
    cache.Request(Key(1, 3), 64, 64);
    cache.StartLoading();
    ASSERT_TRUE(cache.IsLoaded(Key(1, 3)));
    gate.Release();
    cache.WaitForPrefetch();
    EXPECT_EQ(cache.GetCachedCount(), 0);
    EXPECT_EQ(cache.GetLoadedCount(), 1);
    EXPECT_NE(gate.Threads().count(viewer), 0u);
}

TEST_F(SegmentCache, CancellingAPrefetchPassKeepsOnlyWhatWasFinished)
{
    SegmentLoadGate gate;
    CMapSegmentCache cache(series.get());
    for (int column = 0; column < 4; ++column) {
        cache.Prefetch(Key(0, column), 64, 64);
        cache.Prefetch(Key(1, column), 64, 64);
    }
    cache.StartPrefetch();
    gate.WaitUntilHeld(3); // three workers, each inside a load
    std::thread canceller([&] { cache.CancelPrefetch(); });
    while (!cache.IsPrefetchCancelled())
        std::this_thread::yield();
    gate.Release();
    canceller.join();
    EXPECT_EQ(cache.GetPrefetchCount(), 0);
    EXPECT_EQ(cache.GetCachedCount(), 3);
    EXPECT_EQ(gate.Loads(), 3);
    EXPECT_FALSE(cache.IsPrefetchCancelled());
}

TEST_F(SegmentCache, AltitudesComeFromLoadedAndCachedSegments)
{
    CMapSegmentCache cache(series.get());
    EXPECT_EQ(cache.GetAltitude({kNorth - 500, kEast + 500}), 0); // nothing loaded
    cache.Request(Key(0, 1), 64, 64);
    cache.Request(Key(2, 3), 64, 64);
    cache.StartLoading();
    cache.WaitForLoaders();
    EXPECT_EQ(cache.GetAltitude({kNorth - 500, kEast + 1500}), 1);
    std::unique_ptr<CMapSegment> popped = cache.PopLoaded();
    std::unique_ptr<CMapSegment> other = cache.PopLoaded();
    const CStringX poppedKey = popped->GetKey();
    cache.AddToCache(std::move(popped));
    cache.AddToCache(std::move(other));
    EXPECT_EQ(cache.GetAltitude({kNorth - 500, kEast + 1500}), 1);
    EXPECT_EQ(cache.GetAltitude({kNorth - 2500, kEast + 3500}), 203);
    EXPECT_EQ(cache.GetCachedCount(), 2);

    // Asked for its altitude, a cached segment becomes the most recently used:
    // the other one is the oldest now and goes first.
    for (int i = 0; i < 3; ++i) {
        auto filler = series->CreateSegmentFromKey(FormatSegmentKey(0, 4000 + i * 400), 64, 64, false, false, false, 2);
        filler->SetByteSize(60 * kMiB);
        cache.AddToCache(std::move(filler));
    }
    (void)cache.GetAltitude({kNorth - 500, kEast + 1500}); // (0, 1)
    cache.Trim();
    EXPECT_TRUE(cache.IsCached(Key(0, 1)));

    // A series without elevation data answers 0 without looking.
    SeriesRow flat = series_test::RowWithPath("Topo");
    auto plain = Load(flat);
    CMapSegmentCache flatCache(plain.get());
    flatCache.Request(Key(0, 1), 64, 64);
    flatCache.StartLoading();
    flatCache.WaitForLoaders();
    EXPECT_EQ(flatCache.GetAltitude({kNorth - 500, kEast + 1500}), 0);
}

TEST_F(SegmentCache, GridAndOverlayFlagsFollowTheOptions)
{
    CQuillonOptions options;
    options.AddGrid = true;
    options.AddOverlay = true;
    CMapSegmentCache cache(series.get());
    cache.m_pOptions = &options;
    cache.m_nDetailLevel = 4;
    cache.Request(Key(0, 0), 64, 64);
    EXPECT_EQ(cache.GetRequestCount(), 1);
    cache.StartLoading();
    std::unique_ptr<CMapSegment> segment = cache.PopLoaded();
    EXPECT_TRUE(segment->GetDrawGrid());
    EXPECT_TRUE(segment->GetDrawOverlay());
    EXPECT_EQ(segment->GetDetailLevel(), 4);

    // Without options nothing is added; a key that is no key makes no segment.
    CMapSegmentCache bare(series.get());
    bare.Request("nonsense", 64, 64);
    EXPECT_EQ(bare.GetRequestCount(), 0);
    bare.Request(Key(0, 0), 64, 64);
    bare.StartLoading();
    EXPECT_FALSE(bare.PopLoaded()->GetDrawGrid());
}

TEST_F(SegmentCache, FlushWaitsForEveryThreadAndEmptiesTheCache)
{
    SegmentLoadGate gate;
    CMapSegmentCache cache(series.get());
    for (int column = 0; column < 4; ++column)
        cache.Request(Key(3, column), 64, 64);
    cache.Prefetch(Key(2, 0), 64, 64);
    cache.StartLoading();
    cache.StartPrefetch();
    gate.WaitUntilHeld(4);
    std::thread releaser([&] { gate.Release(); });
    cache.Flush();
    releaser.join();
    EXPECT_EQ(cache.GetLoadedCount(), 0);
    EXPECT_EQ(cache.GetCachedCount(), 0);
    EXPECT_EQ(cache.GetRequestCount(), 0);
    EXPECT_EQ(cache.PopLoaded(), nullptr);
}

TEST_F(SegmentCache, WaitForSegmentReturnsItOnceLoaded)
{
    CMapSegmentCache cache(series.get());
    EXPECT_EQ(cache.WaitForSegment(Key(0, 0)), nullptr);
    cache.Request(Key(0, 0), 64, 64);
    cache.Request(Key(0, 2), 64, 64);
    cache.StartLoading();
    CMapSegment* segment = cache.WaitForSegment(Key(0, 2));
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->GetKey(), Key(0, 2));
    cache.WaitForLoaders();
}

TEST_F(SegmentCache, RequestsWithoutAStartAreNotWaitedFor)
{
    CMapSegmentCache cache(series.get());
    cache.Request(Key(0, 0), 64, 64);
    EXPECT_EQ(cache.PopLoaded(), nullptr);
    cache.WaitForLoaders();
    cache.Flush(); // and the destructor frees the request
}

} // namespace map_segment_cache_test
