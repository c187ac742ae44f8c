// Several threads read one packed series at once, as loader and prefetch
// threads do: single reads, batched reads and row counts, all serialised by
// the series' lock. Run under ThreadSanitizer by scripts/test.sh.
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "SeriesTestHelpers.h"
#include "support/PackedSeriesWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace packed_series_thread_test {

using series_test::Bytes;

namespace {

// Bytes unique to each index and of different lengths: index 3 gives "segment 3" followed by 121
// 'z' characters.
std::string Blob(int index)
{
    return "segment " + std::to_string(index) + std::string(static_cast<size_t>(100 + index * 7), 'z');
}

} // namespace

TEST(PackedSeriesThreads, ReadersShareOneSeries)
{
    TempFolder temp;
    // 40 rows, at rows 0 to 15600 of column 400.
    constexpr int kRows = 40;
    {
        PackedSeriesWriter writer(temp.File("Topo.sqlite"));
        writer.Begin();
        for (int i = 0; i < kRows; ++i)
            writer.Add(i * 400, 400, Blob(i));
        writer.Commit();
    }
    SeriesRow row;
    row.sSeriesPath = "Topo.sqlite";
    auto series = series_test::LoadSeries(temp, row, temp.Path().string());

    // Mismatches from all threads are counted here and checked once, after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round) {
                // i runs over 0 to 44, so indices 40 to 44 name segments with no row; for t = 3
                // and round = 29, i is (21 + 29) % 45 = 5.
                const int i = (t * 7 + round) % (kRows + 5);
                const CStringX key = FormatSegmentKey(i * 400, 400);
                CByteStream stream;
                const bool found = series->ReadPackedSegment(key, stream);
                if (found != (i < kRows) || (found && Bytes(stream) != Blob(i)))
                    ++wrong;
                if (series->HasPackedSegment(key) != (i < kRows))
                    ++wrong;
                std::vector<std::unique_ptr<CMapSegment>> segments;
                std::vector<CMapSegment*> list;
                for (int k = 0; k < 6; ++k) {
                    // Six keys spaced three apart, wrapping past 44, so a batch can mix present
                    // and absent rows.
                    const int j = (i + k * 3) % (kRows + 5);
                    segments.push_back(series->CreateSegmentFromKey(FormatSegmentKey(j * 400, 400), 400, 400, false,
                                                                    false, false, 2));
                    list.push_back(segments.back().get());
                }
                series->PrefetchPackedSegments(list);
                for (int k = 0; k < 6; ++k) {
                    const int j = (i + k * 3) % (kRows + 5);
                    const CByteStream* data = segments[static_cast<size_t>(k)]->GetPackedData();
                    if ((data != nullptr) != (j < kRows) || (data && Bytes(*data) != Blob(j)))
                        ++wrong;
                }
                // Every tenth round also checks the first stored name, row 0 and column 400
                // without the blank.
                if (round % 10 == 0 && series->GetFirstPackedSegmentName() != "000000000400")
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Every thread's reads, counts and batches matched the rows.
    EXPECT_EQ(wrong, 0);
}

} // namespace packed_series_thread_test
