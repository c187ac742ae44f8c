// Gathering one map object's lines over the 13 × 13 segments around a point,
// from a folder series and from a packed series of the same vector segments,
// beside the reference of reading and unpacking those 169 files and counting
// their features with the plain body reader. Files go to $TARNWICK_BENCH_DIR,
// else the temporary folder.
#include "foundation/ByteStream.h"
#include "geodata/series/SourceMap.h"
#include "geodata/vector/DigitalFeatureBody.h"
#include "geodata/vector/DigitalMapLineList.h"
#include "BenchFolder.h"
#include "support/PackedSeriesWriter.h"
#include "support/SeriesFolderWriter.h"
#include "support/SeriesFromRow.h"
#include "support/VectorSegmentWriter.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace fs = std::filesystem;

namespace {

// The series' north-west corner: segment row r has its north edge at kNorth - r × kSize, and
// column c has its west edge at kEast + c × kSize.
constexpr int kNorth = 6000000;
constexpr int kEast = 1000000;
constexpr int kSegments = 13;
constexpr int kSize = 1000; // metres a segment
// The only identifier that Collect asks for; the random features take identifiers 1000 to 5999, so
// none of them matches the model.
constexpr int32_t kRoad = 42;

// One segment: 300 wandering lines of 20 points under other identifiers, and
// the road's piece, running east across the segment a little past its edges.
std::string SegmentFile(std::mt19937& random, int row, int column)
{
    const int west = kEast + column * kSize;
    const int north = kNorth - row * kSize;
    std::vector<VectorFeatureSpec> features;
    for (int f = 0; f < 300; ++f) {
        VectorFeatureSpec feature;
        feature.id = 1000 + static_cast<int32_t>(random() % 5000);
        feature.code = static_cast<uint16_t>(random() % 200);
        feature.collectable = true;
        VectorPartSpec part;
        // Each line starts inside its segment, then wanders by -20 to +20 metres a step, so it can
        // drift a little outside the segment.
        int x = west + static_cast<int>(random() % kSize), y = north - static_cast<int>(random() % kSize);
        for (int p = 0; p < 20; ++p) {
            part.points.push_back({x, y});
            x += static_cast<int>(random() % 41) - 20;
            y += static_cast<int>(random() % 41) - 20;
        }
        feature.parts.push_back(part);
        features.push_back(feature);
    }
    VectorFeatureSpec road;
    road.id = kRoad;
    road.code = 7;
    road.collectable = true;
    // The road follows the segment's middle, 500 m south of its north edge, and ends 50 m past
    // each edge; for example, column 0 runs from kEast - 50 to kEast + 1050, overlapping column
    // 1's piece by 100 m.
    const int y = north - kSize / 2;
    road.parts.push_back({{{west - 50, y}, {west + 50, y}, {west + 300, y - 40}, {west + 700, y + 40},
                          {west + kSize - 50, y}, {west + kSize + 50, y}}});
    // Placed among the other features rather than first or last.
    features.insert(features.begin() + 150, road);
    // The 1 matches the one ReadEveryFile passes to ReadDigitalFeatureBody, so both read the same
    // body.
    return VectorSegmentFileBytes(VectorBodyBytes(features, 1));
}

std::unique_ptr<CSourceMap> LoadSeries(const fs::path& folder, const char* path)
{
    SeriesRow row;
    row.sSeriesPath = path;
    row.bDigital = true;
    row.fNorthOrigin = kNorth;
    row.fEastOrigin = kEast;
    // Only the path, the digital flag and the origins are set; every other field keeps SeriesRow's
    // default.
    return SeriesFromRow(folder, row, folder.string());
}

struct BenchSeries {
    fs::path folder;
    std::vector<SegmentFixture> files;
    std::unique_ptr<CSourceMap> folderSeries;
    std::unique_ptr<CSourceMap> packedSeries;

    BenchSeries()
    {
        // Building starts on the first call to Series(), before any timed loop, so writing the
        // fixtures is never timed.
        folder = bench::BenchFolder("tarnwick-collect-bench");
        std::mt19937 random(3);
        for (int row = 0; row < kSegments; ++row)
            for (int column = 0; column < kSegments; ++column)
                files.push_back({row * 400, column * 400, SegmentFile(random, row, column)});
        SeriesFolderWriter(folder / "Vector", ".dig").AddAll(files);
        PackedSeriesWriter((folder / "Vector.sqlite").string()).AddAll(files);
        folderSeries = LoadSeries(folder, "Vector");
        packedSeries = LoadSeries(folder, "Vector.sqlite");
    }

    ~BenchSeries()
    {
        // The two series are dropped before their folder is removed; the error_code overload keeps
        // a failed removal from throwing out of the destructor.
        folderSeries.reset();
        packedSeries.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

BenchSeries& Series()
{
    static BenchSeries series;
    return series;
}

void Collect(benchmark::State& state, CSourceMap& series)
{
    CDigitalMapFeature model;
    model.m_nId = kRoad;
    // The middle of segment row 6, column 6, the centre of the 13 × 13: north 6000000 - 6500 =
    // 5993500, east 1000000 + 6500 = 1006500.
    const CGroundPoint centre{kNorth - 6 * kSize - kSize / 2, kEast + 6 * kSize + kSize / 2};
    for (auto _ : state) {
        std::unique_ptr<CDigitalMapLineList> lines = series.CollectFeatureLines(centre, model);
        // Every row carries the road across all 13 columns, so the expected result is 13 lines,
        // one per segment row.
        if (lines->GetCount() != kSegments)
            state.SkipWithError("the road's rows did not join");
        benchmark::DoNotOptimize(lines.get());
    }
}

void CollectFromFolder(benchmark::State& state)
{
    Collect(state, *Series().folderSeries);
}
BENCHMARK(CollectFromFolder)->Unit(benchmark::kMillisecond);

void CollectFromPackedFile(benchmark::State& state)
{
    Collect(state, *Series().packedSeries);
}
BENCHMARK(CollectFromPackedFile)->Unit(benchmark::kMillisecond);

// The reference: read each of the 169 files, unpack it and read its features.
void ReadEveryFile(benchmark::State& state)
{
    BenchSeries& bench = Series();
    for (auto _ : state) {
        int64_t features = 0;
        for (const SegmentFixture& file : bench.files) {
            CByteStream packed;
            // Builds the same path SeriesFolderWriter used for this row and column offset.
            packed.LoadFromFile((bench.folder / "Vector" / SeriesFolderWriter::OffsetText(file.row) /
                                 (SeriesFolderWriter::OffsetText(file.column) + ".dig"))
                                    .string());
            CByteStream body;
            packed.Decompress(body);
            CDigitalMapFeatureArray array;
            tarnwick::ReadDigitalFeatureBody(body, 1, array);
            // Summing the counts and passing the sum to DoNotOptimize keeps the reading and
            // unpacking from being optimised away.
            features += array.GetSize();
        }
        benchmark::DoNotOptimize(features);
    }
}
BENCHMARK(ReadEveryFile)->Unit(benchmark::kMillisecond);

} // namespace
