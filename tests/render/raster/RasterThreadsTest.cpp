// The raster viewport's threads and cache: loader counts, one lasting pool of
// threads serving draw after draw, cached redraws without loading, least-
// recently-used trimming, printing on the calling thread a segment at a time,
// loads that throw, threads that cannot start, prefetching around the view,
// handing the cache over while prefetch loads run, the end of a viewport
// while it prefetches, and many preview draws. Run under ThreadSanitizer by scripts/test.sh.
#include "../RenderTestSupport.h"
#include "foundation/Printer.h"
#include "geodata/series/MapSegment.h"
#include "support/PdfPages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace raster_threads_test {

using namespace render_test;

namespace {

// Starts the viewport's pool threads and counts them; can refuse to.
struct ThreadLog {
    std::atomic<int> started{0};
    bool refuse = false;

    CQuillonViewPort::ThreadStarter Starter()
    {
        return [this](std::function<void()> body) {
            if (refuse)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(body));
        };
    }
};

// Counts loads and the threads they ran on; can hold prefetch loads until
// released, and fail the loads it is told to.
struct LoadLog {
    std::mutex mutex;
    std::condition_variable released;
    bool holdPrefetch = false;
    int loads = 0;
    std::set<std::thread::id> threads;
    std::function<void(CMapSegment&)> fail;

    CQuillonViewPort::SegmentLoader Loader()
    {
        return [this](CMapSegment& segment, CQuillonViewPort::LoadKind kind) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++loads;
                threads.insert(std::this_thread::get_id());
                if (kind == CQuillonViewPort::LoadKind::Prefetch)
                    released.wait(lock, [this] { return !holdPrefetch; });
            }
            if (fail)
                fail(segment);
            segment.Load();
        };
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        holdPrefetch = false;
        released.notify_all();
    }
    int Loads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return loads;
    }
    std::set<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return threads;
    }
};

class RasterThreads : public FlatSeries {
protected:
    void SetUp() override
    {
        BuildGammaTables(0);
        // Images at the tile size of 100 %: loads decode without scaling.
        WriteFlatSegments(temp.Path() / "maps" / "Topo", 5, 5, kSegmentPixels);
        series = series_test::LoadSeries(temp, Row(), (temp.Path() / "maps").string());
    }

    // A viewport at 100 % whose top-left corner is that of segment (row,
    // column), columns × rows tiles large.
    std::unique_ptr<ScreenView> TilesAt(int row, int column, int columns, int rows)
    {
        auto view = std::make_unique<ScreenView>(series.get(), QSize(columns * 400, rows * 400));
        Attach(view->viewport);
        view->viewport.SetZoom(3, true);
        MoveTo(*view, row, column);
        return view;
    }
    void Attach(CQuillonViewPort& viewport)
    {
        viewport.SetThreadStarter(threads.Starter());
        viewport.SetSegmentLoader(loads.Loader());
    }
    static void MoveTo(ScreenView& view, int row, int column)
    {
        view.viewport.SetTopLeft(kNorth - row * kSegmentMetres - 0.2, kEast + column * kSegmentMetres + 0.2);
        view.window.Invalidate(view.window.GetClientRect());
    }
    // A4 at 600 dpi into a PDF file, its document started.
    bool StartPage(CPrinter& printer)
    {
        printer.SetOutputFile(temp.File("page.pdf"));
        const PrinterDriverSettings a4 = A4AtSixHundred();
        printer.SetDevMode(&a4);
        printer.Open();
        return printer.IsOpen() && printer.StartDocument("Page");
    }
    // A print viewport 1600 × 1200 pixels large over 5 × 4 segments.
    static void SetUpPage(CQuillonViewPort& page)
    {
        page.SetCaching(false);
        page.SetPrinting(true);
        page.SetViewRect(QRect(0, 0, 1600, 1200));
        page.SetScales(0.4, 0.4);
        page.SetTopLeft(kNorth - 100.0, kEast + 100.0);
    }
    // Whether the tile of segment (row, column) shows its colour, or white.
    static bool Shows(const ScreenView& view, int x, int y, QColor colour)
    {
        return ChannelDistance(view.window.GetImage().pixel(x, y), colour) <= 3;
    }

    ThreadLog threads;
    LoadLog loads;
};

} // namespace

TEST_F(RasterThreads, MissingSegmentsStartOneToFourLoaders)
{
    struct Case {
        int columns;
        int rows;
        int loaders;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{2, 1, 2}, Case{2, 2, 3}, Case{3, 2, 4}}) {
        SCOPED_TRACE(c.columns * c.rows);
        threads.started = 0;
        auto view = TilesAt(1, 1, c.columns, c.rows);
        view->Redraw();
        EXPECT_EQ(view->viewport.GetLoaderRuns(), c.loaders);
        // A fresh viewport's pool starts a thread for each loader.
        EXPECT_GE(threads.started, c.loaders);
        EXPECT_LE(threads.started, CQuillonViewPort::kWorkerThreads);
        EXPECT_TRUE(Shows(*view, 10, 10, SegmentColour(1, 1)));
        EXPECT_TRUE(Shows(*view, c.columns * 400 - 10, c.rows * 400 - 10,
                          SegmentColour(c.rows, c.columns)));
        EXPECT_EQ(view->window.GetWaitCursorShows(), 1);
        EXPECT_FALSE(view->window.IsWaitCursorShown());
    }
}

TEST_F(RasterThreads, ACachedRedrawStartsNoThreadDecodesNothingAndShowsNoWaitCursor)
{
    auto view = TilesAt(1, 1, 3, 2);
    view->Redraw();
    view->viewport.WaitForPrefetch();
    ASSERT_GT(view->viewport.GetPrefetchRuns(), 0);
    const int loaderRuns = view->viewport.GetLoaderRuns();
    const int prefetchRuns = view->viewport.GetPrefetchRuns();
    const int started = threads.started;
    const int loaded = loads.Loads();
    const int shows = view->window.GetWaitCursorShows();

    view->window.Invalidate(view->window.GetClientRect());
    view->Redraw();
    EXPECT_EQ(view->viewport.GetLoaderRuns(), loaderRuns);
    EXPECT_EQ(view->viewport.GetPrefetchRuns(), prefetchRuns);
    EXPECT_EQ(threads.started, started);
    EXPECT_EQ(loads.Loads(), loaded);
    EXPECT_EQ(view->window.GetWaitCursorShows(), shows);
    EXPECT_TRUE(Shows(*view, 1190, 790, SegmentColour(2, 3)));
    EXPECT_EQ(view->viewport.GetSegmentsInUse(), 0);
}

TEST_F(RasterThreads, PrefetchedNeighboursAreReadyForTheNextScroll)
{
    auto view = TilesAt(2, 2, 1, 1);
    view->Redraw();
    view->viewport.WaitForPrefetch();
    EXPECT_GE(view->viewport.GetPrefetchRuns(), 1);
    EXPECT_LE(view->viewport.GetPrefetchRuns(), 3);
    EXPECT_EQ(view->viewport.GetSegmentsInUse(), 0);
    const int loaded = loads.Loads();
    const int loaderRuns = view->viewport.GetLoaderRuns();
    for (auto [row, column] : {std::pair{1, 2}, std::pair{3, 3}, std::pair{2, 1}}) {
        MoveTo(*view, row, column);
        view->viewport.SetPreview(true); // no new ring for this check
        view->Redraw();
        EXPECT_TRUE(Shows(*view, 200, 200, SegmentColour(row, column)));
    }
    EXPECT_EQ(view->viewport.GetLoaderRuns(), loaderRuns);
    EXPECT_EQ(loads.Loads(), loaded);
}

TEST_F(RasterThreads, AViewAtTheSeriesNorthWestCornerPrefetchesNoCopies)
{
    // Ring positions north and west of the series' origin map to the edge
    // segments themselves; they are found again, not made again.
    auto view = TilesAt(0, 0, 1, 1);
    view->Redraw();
    view->viewport.WaitForPrefetch();
    const int cached = view->viewport.GetCachedCount();
    const int prefetchRuns = view->viewport.GetPrefetchRuns();
    for (int i = 0; i < 3; ++i) {
        view->window.Invalidate(view->window.GetClientRect());
        view->Redraw();
        view->viewport.WaitForPrefetch();
    }
    EXPECT_EQ(view->viewport.GetCachedCount(), cached);
    EXPECT_EQ(view->viewport.GetPrefetchRuns(), prefetchRuns);
}

TEST_F(RasterThreads, TrimmingEvictsTheLeastRecentlyUsedSegmentsNotInUseDownToTwo)
{
    uint64_t tick = 1000;
    auto view = TilesAt(0, 0, 1, 1);
    view->viewport.SetTickSource([&tick] { return ++tick; });
    view->viewport.SetCacheBudget(1); // every decoded segment is over it
    view->viewport.SetPreview(true);   // no prefetching
    for (int column = 0; column < 3; ++column) {
        MoveTo(*view, 0, column);
        view->Redraw();
    }
    EXPECT_EQ(view->viewport.GetCachedCount(), 2);
    EXPECT_EQ(view->viewport.FindCachedSegment(SegmentCentre(0, 0).north, SegmentCentre(0, 0).east), nullptr);
    EXPECT_NE(view->viewport.FindCachedSegment(SegmentCentre(0, 1).north, SegmentCentre(0, 1).east), nullptr);
    EXPECT_NE(view->viewport.FindCachedSegment(SegmentCentre(0, 2).north, SegmentCentre(0, 2).east), nullptr);

    // A segment in use stays, however old: the next oldest goes instead.
    const CGroundPoint held = SegmentCentre(0, 1);
    CMapSegment* segment = view->viewport.GetSegment(held.north, held.east, 400, 400);
    tick += 100;
    for (int row = 1; row < 3; ++row) {
        MoveTo(*view, row, 4);
        view->Redraw();
    }
    EXPECT_NE(view->viewport.FindCachedSegment(held.north, held.east), nullptr);
    view->viewport.DoneWithSegment(segment);
    EXPECT_EQ(view->viewport.GetSegmentsInUse(), 0);
}

TEST_F(RasterThreads, APrintedPageLoadsOnThisThreadDeletesItsSegmentsAndNeverPrefetches)
{
    CPrinter printer;
    ASSERT_TRUE(StartPage(printer));
    CQuillonViewPort page(series.get(), nullptr);
    Attach(page);
    SetUpPage(page);
    page.Draw(&printer, 0, 0, 0, 1600, 1200);
    printer.EndDocument();

    EXPECT_EQ(threads.started, 0);
    EXPECT_EQ(page.GetLoaderRuns(), 0);
    EXPECT_EQ(page.GetPrefetchRuns(), 0);
    EXPECT_EQ(loads.Loads(), 20); // 5 × 4 tiles, each loaded once
    EXPECT_EQ(loads.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(page.GetCachedCount(), 0);
    EXPECT_EQ(page.GetUncachedCount(), 0);
}

TEST_F(RasterThreads, APrintedPageLetsEachSegmentGoBeforeLoadingTheNextAndACancelledOneLoadsNoMore)
{
    CPrinter printer;
    ASSERT_TRUE(StartPage(printer));
    CQuillonViewPort page(series.get(), nullptr);
    SetUpPage(page);
    // The segments still held when each load starts; Cancel after the load given.
    std::vector<int> held;
    size_t cancelAfter = 0;
    page.SetSegmentLoader([&](CMapSegment& segment, CQuillonViewPort::LoadKind) {
        held.push_back(page.GetUncachedCount());
        segment.Load();
        if (held.size() == cancelAfter)
            printer.SetAborted(true);
    });

    page.Draw(&printer, 0, 0, 0, 1600, 1200);
    std::vector<int> oneLess(20);
    for (size_t i = 0; i < oneLess.size(); ++i)
        oneLess[i] = static_cast<int>(20 - i);
    EXPECT_EQ(held, oneLess);
    EXPECT_EQ(page.GetUncachedCount(), 0);

    held.clear();
    cancelAfter = 3;
    page.Draw(&printer, 0, 0, 0, 1600, 1200);
    EXPECT_EQ(held, (std::vector<int>{20, 19, 18}));
    EXPECT_EQ(page.GetUncachedCount(), 0);
    printer.AbortDocument();
}

TEST_F(RasterThreads, ALoadThatThrowsEndsTheDrawWithItsTileWhite)
{
    loads.fail = [](CMapSegment& segment) {
        if (segment.GetPath().find("000400/000400") != std::string::npos)
            throw std::runtime_error("no memory");
        if (segment.GetPath().find("000400/000800") != std::string::npos)
            throw 42; // not even an exception class
    };
    auto view = TilesAt(0, 0, 3, 2);
    view->viewport.SetPreview(true);
    view->Redraw();
    EXPECT_TRUE(Shows(*view, 200, 200, SegmentColour(0, 0)));
    EXPECT_TRUE(Shows(*view, 600, 600, Qt::white));
    EXPECT_TRUE(Shows(*view, 1000, 600, Qt::white));
    EXPECT_TRUE(Shows(*view, 200, 600, SegmentColour(1, 0)));
    EXPECT_EQ(view->viewport.GetSegmentsInUse(), 0);

    // Not marked decoded: the next draw tries them again.
    loads.fail = nullptr;
    view->window.Invalidate(view->window.GetClientRect());
    view->Redraw();
    EXPECT_TRUE(Shows(*view, 600, 600, SegmentColour(1, 1)));
    EXPECT_TRUE(Shows(*view, 1000, 600, SegmentColour(1, 2)));
}

TEST_F(RasterThreads, WhenNoLoaderCanStartThisThreadLoadsTheTiles)
{
    threads.refuse = true;
    auto view = TilesAt(1, 1, 3, 2);
    view->Redraw();
    EXPECT_EQ(loads.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_TRUE(Shows(*view, column * 400 + 200, row * 400 + 200, SegmentColour(row + 1, column + 1)));
    // The ring nobody could prefetch is not left in use.
    EXPECT_EQ(view->viewport.GetSegmentsInUse(), 0);
}

TEST_F(RasterThreads, HandingTheCacheOverWaitsForBothViewportsPrefetching)
{
    auto view = TilesAt(2, 2, 1, 1);
    {
        std::lock_guard<std::mutex> lock(loads.mutex);
        loads.holdPrefetch = true;
    }
    view->Redraw();
    ASSERT_GT(view->viewport.GetPrefetchRuns(), 0);
    auto other = std::make_unique<ScreenView>(series.get(), QSize(400, 400));
    Attach(other->viewport);
    std::atomic<bool> handedOver{false};
    std::thread handing([&] {
        view->viewport.TransferCachedSegments(&other->viewport);
        handedOver = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(handedOver); // still waiting for the held prefetch loads
    loads.Release();
    handing.join();
    EXPECT_EQ(view->viewport.GetCachedCount(), 0);
    EXPECT_GE(other->viewport.GetCachedCount(), 9); // the view and its ring
    EXPECT_EQ(other->viewport.GetSegmentsInUse(), 0);

    // The new viewport draws the same place from what it was given.
    const int loaded = loads.Loads();
    other->viewport.SetScales(view->viewport.GetXScale(), view->viewport.GetYScale());
    other->viewport.SetTopLeft(view->viewport.GetTopNorthing(), view->viewport.GetLeftEasting());
    other->viewport.SetPreview(true);
    other->Redraw();
    EXPECT_EQ(other->viewport.GetLoaderRuns(), 0);
    EXPECT_EQ(loads.Loads(), loaded);
    EXPECT_TRUE(Shows(*other, 200, 200, SegmentColour(2, 2)));
}

TEST_F(RasterThreads, FiftyPreviewDrawsLeaveNoSegmentBehind)
{
    ScreenView view(series.get(), QSize(500, 400));
    Attach(view.viewport);
    view.viewport.SetCaching(false);
    view.viewport.SetPreview(true);
    view.viewport.SetZoom(3, true);
    for (int i = 0; i < 50; ++i) {
        view.viewport.SetTopLeft(kNorth - 100.0 - 37 * i, kEast + 100.0 + 53 * i);
        view.window.Invalidate(view.window.GetClientRect());
        view.Redraw();
        ASSERT_EQ(view.viewport.GetUncachedCount(), 0);
    }
    EXPECT_EQ(view.viewport.GetCachedCount(), 0);
    EXPECT_EQ(view.viewport.GetPrefetchRuns(), 0);
    EXPECT_TRUE(Shows(view, 10, 10, SegmentColour(1, 2)));
}

TEST_F(RasterThreads, OnePoolOfThreadsLoadsDrawAfterDraw)
{
    auto view = TilesAt(1, 1, 3, 2);
    constexpr int kDraws = 12;
    for (int i = 0; i < kDraws; ++i) {
        view->Redraw();
        view->viewport.WaitForPrefetch();
        view->viewport.ClearCache();
        view->window.Invalidate(view->window.GetClientRect());
    }
    // Four loaders a draw and prefetching after each, on the same few threads.
    EXPECT_EQ(view->viewport.GetLoaderRuns(), 4 * kDraws);
    EXPECT_GE(view->viewport.GetPrefetchRuns(), kDraws);
    EXPECT_LE(threads.started, CQuillonViewPort::kWorkerThreads);
    EXPECT_EQ(view->viewport.GetWorkerThreads(), threads.started);
    const std::set<std::thread::id> loading = loads.Threads();
    EXPECT_LE(loading.size(), static_cast<size_t>(CQuillonViewPort::kWorkerThreads));
    EXPECT_EQ(loading.count(std::this_thread::get_id()), 0u);
    EXPECT_TRUE(Shows(*view, 1190, 790, SegmentColour(2, 3)));
}

TEST_F(RasterThreads, AViewportEndingWhileItPrefetchesWaitsForTheLoads)
{
    {
        std::lock_guard<std::mutex> lock(loads.mutex);
        loads.holdPrefetch = true;
    }
    auto view = TilesAt(2, 2, 1, 1);
    view->Redraw();
    ASSERT_GT(view->viewport.GetPrefetchRuns(), 0);
    std::atomic<bool> ended{false};
    std::thread ending([&] {
        view.reset();
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ended); // still waiting for the held prefetch loads
    loads.Release();
    ending.join();
    // The view and its ring were loaded before the viewport went.
    EXPECT_GE(loads.Loads(), 9);
    EXPECT_LE(threads.started, CQuillonViewPort::kWorkerThreads);
}

} // namespace raster_threads_test
