// Reading a screen of segments from a packed series: the batched read of 30
// keys (one IN query) beside 30 single reads, and beside the same query run
// through the plain SQLite C API, on a file of 10,000 rows of 50 KB blobs
// (about 500 MB, written once to $TARNWICK_BENCH_DIR, else the temporary folder).
#include "foundation/ByteStream.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "BenchFolder.h"
#include "support/PackedSeriesWriter.h"
#include "support/SeriesFromRow.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

namespace {

// Builds a 100 × 100 packed series file once on first use, then times reading one fixed block of
// 30 segments in three ways. BenchSeries writes every row with a pseudo-random 50 KB blob whose
// first two bytes are set to its row and column, opens the series through SeriesFromRow and
// prepares the 30 keys; its destructor drops the series before deleting the whole folder. Each
// benchmark reports bytes as iterations × 30 × 50 KB.
constexpr int kSide = 100; // 100 × 100 segments
constexpr size_t kBlobBytes = 50 * 1024;

struct BenchSeries {
    std::filesystem::path folder;
    std::unique_ptr<CSourceMap> series;
    std::vector<CStringX> keys; // a view of 3 rows of 10 segments

    BenchSeries()
    {
        folder = bench::BenchFolder("tarnwick-packed-bench");
        std::filesystem::create_directories(folder);
        // A fixed seed gives the same blob on every run; the row and column bytes make each row's
        // blob distinct.
        std::mt19937 random(1);
        std::string blob(kBlobBytes, '\0');
        for (char& ch : blob)
            ch = static_cast<char>(random());
        {
            PackedSeriesWriter writer((folder / "Bench.sqlite").string());
            writer.Begin();
            for (int row = 0; row < kSide; ++row)
                for (int column = 0; column < kSide; ++column) {
                    blob[0] = static_cast<char>(row);
                    blob[1] = static_cast<char>(column);
                    // Positions step by 400, the segment size given to CreateSegmentFromKey: row
                    // 40, column 50 is written at (16000, 20000).
                    writer.Add(row * 400, column * 400, blob);
                }
            writer.Commit();
        }
        SeriesRow row;
        row.sSeriesPath = "Bench.sqlite";
        series = SeriesFromRow(folder, row, folder.string());
        series->OpenPackedDatabase();
        // Rows 40 to 42 and columns 50 to 59 give the 30 keys.
        for (int row = 40; row < 43; ++row)
            for (int column = 50; column < 60; ++column)
                keys.push_back(FormatSegmentKey(row * 400, column * 400));
    }

    ~BenchSeries()
    {
        // The series goes first so the file is no longer held by it when the folder is removed.
        series.reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

BenchSeries& Series()
{
    // Built on the first benchmark's call and shared by all three.
    static BenchSeries series;
    return series;
}

std::vector<std::unique_ptr<CMapSegment>> MakeSegments(BenchSeries& bench)
{
    std::vector<std::unique_ptr<CMapSegment>> segments;
    for (const CStringX& key : bench.keys)
        segments.push_back(bench.series->CreateSegmentFromKey(key, 400, 400, false, false, false, 2));
    return segments;
}

void BatchedRead(benchmark::State& state)
{
    BenchSeries& bench = Series();
    for (auto _ : state) {
        // Segments are made and later cleared with timing paused, so only the prefetch is
        // measured.
        state.PauseTiming();
        auto segments = MakeSegments(bench);
        std::vector<CMapSegment*> list;
        for (auto& segment : segments)
            list.push_back(segment.get());
        state.ResumeTiming();
        bench.series->PrefetchPackedSegments(list);
        // Touching the last segment's data keeps the prefetch from being optimised away.
        benchmark::DoNotOptimize(segments.back()->GetPackedData());
        state.PauseTiming();
        segments.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.keys.size() * kBlobBytes));
}
BENCHMARK(BatchedRead)->Unit(benchmark::kMillisecond);

void SingleReads(benchmark::State& state)
{
    BenchSeries& bench = Series();
    for (auto _ : state) {
        for (const CStringX& key : bench.keys) {
            CByteStream stream;
            bench.series->ReadPackedSegment(key, stream);
            benchmark::DoNotOptimize(stream.GetData());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.keys.size() * kBlobBytes));
}
BENCHMARK(SingleReads)->Unit(benchmark::kMillisecond);

// The reference: the same IN query through the C API on its own connection,
// each blob copied out once.
void PlainSqliteLoop(benchmark::State& state)
{
    BenchSeries& bench = Series();
    sqlite3* db = nullptr;
    // A separate read-only connection, apart from the series' own.
    sqlite3_open_v2((bench.folder / "Bench.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string sql = "SELECT FileName, File FROM Maps WHERE FileName IN (";
    for (size_t i = 0; i < bench.keys.size(); ++i) {
        CStringX name = bench.keys[i];
        // Each key with its first space removed is what is matched against FileName, quoted into
        // the IN list.
        name.erase(name.find(' '), 1);
        sql += (i ? ",'" : "'") + name + "'";
    }
    sql += ")";
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        // Prepared on every iteration, so parsing the query is timed.
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        std::vector<std::vector<uint8_t>> blobs;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 1));
            blobs.emplace_back(bytes, bytes + sqlite3_column_bytes(statement, 1));
        }
        sqlite3_finalize(statement);
        // One row is expected per key.
        if (blobs.size() != bench.keys.size())
            state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(blobs.data());
    }
    sqlite3_close(db);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.keys.size() * kBlobBytes));
}
BENCHMARK(PlainSqliteLoop)->Unit(benchmark::kMillisecond);

} // namespace
