// Many passes of requests, pops, altitudes, hand-backs, trims, prefetches,
// cancels and flushes on one cache while its loader and prefetch threads run,
// over a packed and a folder series with missing segments. Run under
// ThreadSanitizer by scripts/test.sh, and under ASan for leaks.
#include "geodata/series/MapSegment.h"
#include "geodata/series/MapSegmentCache.h"
#include "geodata/series/SourceMap.h"
#include "SeriesTestHelpers.h"
#include "support/PackedSeriesWriter.h"
#include "support/RasterSegmentWriter.h"
#include "support/SeriesFolderWriter.h"
#include "support/TestPatternJpeg.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace map_segment_cache_stress_test {

using series_test::kEast;
using series_test::kNorth;

namespace {

// The series is 6 × 6 segments, of which a 3 × 3 window is visible per round.
constexpr int kSide = 6;

// Keys step 400 per row and column, the same numbers the writers are given.
CStringX Key(int row, int column)
{
    return FormatSegmentKey(row * 400, column * 400);
}

// The seed fixes the windows and sampled points, so a failing run repeats.
void Exercise(CSourceMap& series, unsigned seed)
{
    std::mt19937 random(seed);
    CMapSegmentCache cache(&series);
    for (int round = 0; round < 40; ++round) {
        // Any earlier prefetch pass is cancelled before new requests are made.
        cache.CancelPrefetch();
        // top and left stay in 0 to 3, so the 3 × 3 window always fits inside the 6 × 6 series.
        const int top = static_cast<int>(random() % (kSide - 2));
        const int left = static_cast<int>(random() % (kSide - 2));
        // Every third round asks for 128 pixels rather than 64, so segments of both sizes meet in
        // the cache.
        const int size = round % 3 == 0 ? 128 : 64;
        std::vector<CStringX> visible;
        for (int row = top; row < top + 3; ++row)
            for (int column = left; column < left + 3; ++column) {
                visible.push_back(Key(row, column));
                cache.Request(visible.back(), size, size);
            }
        cache.StartLoading();
        std::set<CStringX> popped;
        // PopLoaded returns null only once every requested segment has been handed out.
        while (std::unique_ptr<CMapSegment> segment = cache.PopLoaded()) {
            popped.insert(segment->GetKey());
            const int row = top + static_cast<int>(random() % 3);
            const int column = left + static_cast<int>(random() % 3);
            // A segment is 1000 metres, so kNorth − row × 1000 − 500 is the centre of its row. The
            // answer is 0 for a sea segment or one not held; otherwise it is the grid's row × 10 +
            // column.
            const int altitude = cache.GetAltitude({kNorth - row * 1000 - 500, kEast + column * 1000 + 500});
            EXPECT_TRUE(altitude == 0 || altitude == row * 10 + column) << altitude;
            cache.AddToCache(std::move(segment));
        }
        // Sea segments are popped too, as missing ones, so the popped keys match all nine
        // requested.
        EXPECT_EQ(popped, std::set<CStringX>(visible.begin(), visible.end())) << "round " << round;
        // Segments outside the window are retired and the cache trimmed before the next prefetch.
        // The wait ensures no pass is still running when the next one is queued.
        cache.RetireInvisible(visible);
        cache.Trim();
        cache.WaitForPrefetch();
        // The prefetch ring reaches one segment beyond the window, clamped to the series: up to 5
        // × 5 keys.
        for (int row = std::max(top - 1, 0); row < std::min(top + 4, kSide); ++row)
            for (int column = std::max(left - 1, 0); column < std::min(left + 4, kSide); ++column)
                cache.Prefetch(Key(row, column), size, size);
        cache.StartPrefetch();
        // A flush runs in rounds 6, 13, 20, 27 and 34, so later rounds start from an empty cache.
        if (round % 7 == 6)
            cache.Flush();
    }
}

} // namespace

TEST(MapSegmentCacheStress, PassesOverPackedAndFolderSeries)
{
    TempFolder temp;
    const std::string jpeg = MakeTestPatternJpeg(64, 64, 70);
    std::vector<SegmentFixture> segments;
    for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column) {
            // Skipped segments make sea holes, for example (0, 0), (0, 5) and (1, 3), where 7 + 3
            // = 10.
            if ((row * 7 + column) % 5 == 0)
                continue; // the sea
            // Each grid holds row × 10 + column at all four points; (2, 3) holds 23, the value the
            // altitude checks expect.
            ElevationGridData grid{2, 2, std::vector<int16_t>(4, static_cast<int16_t>(row * 10 + column))};
            segments.push_back({row * 400, column * 400, RasterSegmentBytes(jpeg, &grid)});
        }
    PackedSeriesWriter(temp.File("Packed.sqlite")).AddAll(segments);
    SeriesFolderWriter(temp.Path() / "Folder", ".jpg").AddAll(segments);
    // The packed and folder series hold the same segments and run the same seed, so they see
    // identical rounds.
    for (const char* path : {"Packed.sqlite", "Folder"}) {
        SCOPED_TRACE(path);
        SeriesRow row = series_test::RowWithPath(path);
        row.b3D = true;
        auto series = series_test::LoadSeries(temp, row, temp.Path().string());
        Exercise(*series, 11);
    }
}

} // namespace map_segment_cache_stress_test
