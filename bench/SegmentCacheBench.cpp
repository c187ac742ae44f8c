// The segment cache: a cold fill of a 1920 × 1080 view (6 × 4 segments of
// 400 × 400) through the loader threads beside the same loads on one thread;
// and the memory the cache holds at its limit: the bytes it counts after
// Trim beside the growth of the process's resident memory. Files go to
// $TARNWICK_BENCH_DIR, else the temporary folder.
#include "BenchFolder.h"
#include "geodata/series/SourceMap.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/MapSegmentCache.h"
#include "support/SeriesFolderWriter.h"
#include "support/SeriesFromRow.h"
#include "support/TestPatternJpeg.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Both series share this origin, which LoadSeries writes into the row.
constexpr int kNorth = 6000000;
constexpr int kEast = 1000000;
constexpr int kColumns = 6;
constexpr int kRows = 4;

std::unique_ptr<CSourceMap> LoadSeries(const fs::path& folder, const char* path, int pixels)
{
    SeriesRow row;
    row.sSeriesPath = path;
    row.fPixelsPerSegment = pixels;
    row.fNorthOrigin = kNorth;
    row.fEastOrigin = kEast;
    return SeriesFromRow(folder, row, folder.string());
}

// Built on first use by whichever benchmark runs first, then shared; the destructor releases both
// series before deleting the folder.
struct BenchSeries {
    fs::path folder;
    std::unique_ptr<CSourceMap> view;  // 6 × 4 segments of 400 pixels
    std::unique_ptr<CSourceMap> large; // 100 segments of 1000 pixels

    BenchSeries()
    {
        folder = bench::BenchFolder("tarnwick-cache-bench");
        SeriesFolderWriter viewWriter(folder / "View", ".jpg");
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                viewWriter.Add(row * 400, column * 400, MakeTestPatternJpeg(400, 400, 80 + row + column, 2));
        const std::string big = MakeTestPatternJpeg(1000, 1000, 85, 2);
        SeriesFolderWriter largeWriter(folder / "Large", ".jpg");
        // One encoded image written 100 times along a single row, 1000 apart.
        for (int i = 0; i < 100; ++i)
            largeWriter.Add(0, i * 1000, big);
        view = LoadSeries(folder, "View", 400);
        large = LoadSeries(folder, "Large", 1000);
    }

    ~BenchSeries()
    {
        view.reset();
        large.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

BenchSeries& Series()
{
    static BenchSeries series;
    return series;
}

void ColdFillThroughTheCache(benchmark::State& state)
{
    CSourceMap& series = *Series().view;
    for (auto _ : state) {
        // A new cache each iteration, so every fill starts cold.
        CMapSegmentCache cache(&series);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                cache.Request(FormatSegmentKey(row * 400, column * 400), 400, 400);
        // Loading starts only after all 24 requests are queued; PopLoaded is drained until it
        // returns null.
        cache.StartLoading();
        int popped = 0;
        while (std::unique_ptr<CMapSegment> segment = cache.PopLoaded())
            popped += !segment->IsMissing();
        if (popped != kRows * kColumns)
            state.SkipWithError("segments missing");
    }
}
BENCHMARK(ColdFillThroughTheCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void ColdFillOnOneThread(benchmark::State& state)
{
    CSourceMap& series = *Series().view;
    for (auto _ : state) {
        int loaded = 0;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                // The same keys and size as the cached fill, loaded one after another on this
                // thread.
                auto segment = series.CreateSegmentFromKey(FormatSegmentKey(row * 400, column * 400), 400, 400, false,
                                                           false, false, 2);
                segment->Load();
                loaded += !segment->IsMissing();
            }
        if (loaded != kRows * kColumns)
            state.SkipWithError("segments missing");
    }
}
BENCHMARK(ColdFillOnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// statm's second field is resident pages; 25,000 pages of 4096 bytes give 102,400,000. Reads 0 if
// the file cannot be read.
long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Segments of 4 MB go through the cache one by one, trimmed after each, until
// well past the limit: what the cache counts against what the process grew by.
void MemoryAtTheLimit(benchmark::State& state)
{
    CSourceMap& series = *Series().large;
    for (auto _ : state) {
        const long before = ResidentBytes();
        double counted = 0;
        {
            CMapSegmentCache cache(&series);
            for (int i = 0; i < 100; ++i) {
                // One request, load and Trim per segment, so the cache is trimmed after each
                // addition.
                cache.Request(FormatSegmentKey(0, i * 1000), 1000, 1000);
                cache.StartLoading();
                while (std::unique_ptr<CMapSegment> segment = cache.PopLoaded())
                    cache.AddToCache(std::move(segment));
                cache.Trim();
            }
            counted = cache.CachedBytes();
            const double grown = static_cast<double>(ResidentBytes() - before);
            state.counters["counted_MiB"] = counted / (1024.0 * 1024.0);
            state.counters["resident_growth_MiB"] = grown / (1024.0 * 1024.0);
            // Above 1 when the process grew by more than the cache counts.
            state.counters["growth_per_counted"] = grown / counted;
            state.counters["cached_segments"] = cache.GetCachedCount();
        }
    }
}
// One iteration, so the counters describe a single pass through the limit.
BENCHMARK(MemoryAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
