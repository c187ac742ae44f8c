// Reading a vector segment file of a ~10 MB body (decompress, then features)
// beside plain lzo1x_decompress_safe of the same bytes with one summing pass
// (which reports the read's speed as a share of its own, read_speed_share);
// identifying the feature at a random point beside the read alone; hit tests
// of 10,000 points against every feature beside a loop over their bounds.
// The data is made in memory by the fixture writer.
#include "geodata/vector/DigitalFeatureBody.h"
#include "support/SampleVectorSegment.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <malloc.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

// Freed feature memory stays with the process, so that repeated reads are not
// dominated by fresh-page faults (BM_ReadSegmentFileCold shows one such read).
const bool kMallocTuned = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

// A segment of about 10 MB: long contours, roads, tracks, rivers, areas
// with holes, names and symbols.
SampleSegmentShape BigShape()
{
    SampleSegmentShape shape;
    shape.contours = 6000;
    shape.contourPoints = 250;
    shape.roads = 8000;
    shape.tracks = 4000;
    shape.rivers = 6000;
    shape.areas = 12000;
    shape.patterns = 2000;
    shape.names = 10000;
    shape.symbols = 10000;
    return shape;
}

struct SegmentData {
    std::string body;
    CByteStream file; // the compressed ".dig" bytes
    std::vector<CGroundPoint> points;
};

const SegmentData& Data()
{
    static const SegmentData data = [] {
        SegmentData d;
        d.body = VectorBodyBytes(SampleVectorFeatures(BigShape()), 1, nullptr);
        d.file.WriteText(VectorSegmentFileBytes(d.body));
        std::mt19937 random(7);
        const SampleSegmentShape shape = BigShape();
        for (int i = 0; i < 10000; ++i)
            d.points.push_back({shape.bottom + static_cast<int32_t>(random() % shape.size),
                                shape.left + static_cast<int32_t>(random() % shape.size)});
        return d;
    }();
    return data;
}

// Seconds of one read of BM_ReadSegmentFile, for the reference's report.
double g_readSeconds = 0;

// A segment keeps its features until the cache drops it, so freeing them is
// timed apart (BM_ReadAndFreeSegmentFile) from the read that the user waits for.
void ReadSegment(benchmark::State& state, bool timeFreeing, double* seconds = nullptr)
{
    CByteStream file = Data().file;
    int64_t bytes = 0;
    double timed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CByteStream body;
        file.Decompress(body);
        CDigitalMapFeatureArray features;
        if (!tarnwick::ReadDigitalFeatureBody(body, 1, features))
            state.SkipWithError("body not read");
        benchmark::DoNotOptimize(features.GetSize());
        bytes += body.GetSize();
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!timeFreeing)
            state.PauseTiming();
        features.RemoveAll();
        body.Clear();
        if (!timeFreeing)
            state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    state.counters["body_MB"] = static_cast<double>(Data().body.size()) / 1e6;
    if (seconds)
        *seconds = timed / static_cast<double>(state.iterations());
}

void BM_ReadSegmentFileCold(benchmark::State& state)
{
    ReadSegment(state, false);
}
BENCHMARK(BM_ReadSegmentFileCold)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadSegmentFile(benchmark::State& state)
{
    ReadSegment(state, false, &g_readSeconds);
}
BENCHMARK(BM_ReadSegmentFile)->Unit(benchmark::kMillisecond);

void BM_ReadAndFreeSegmentFile(benchmark::State& state)
{
    ReadSegment(state, true);
}
BENCHMARK(BM_ReadAndFreeSegmentFile)->Unit(benchmark::kMillisecond);

void BM_PlainLzoAndSum(benchmark::State& state)
{
    lzo_init();
    const CByteStream& file = Data().file;
    std::vector<unsigned char> out(Data().body.size());
    int64_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        lzo_uint length = out.size();
        lzo1x_decompress_safe(file.GetData() + 4, static_cast<lzo_uint>(file.GetSize() - 4), out.data(), &length,
                              nullptr);
        uint64_t sum = 0;
        for (lzo_uint i = 0; i < length; ++i)
            sum += out[i];
        benchmark::DoNotOptimize(sum);
        bytes += static_cast<int64_t>(length);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    state.SetBytesProcessed(bytes);
    if (g_readSeconds > 0)
        state.counters["read_speed_share"] = seconds / g_readSeconds;
}
BENCHMARK(BM_PlainLzoAndSum)->Unit(benchmark::kMillisecond);

void BM_IdentifyAtRandomPoint(benchmark::State& state)
{
    CByteStream file = Data().file;
    size_t next = 0;
    int found = 0;
    for (auto _ : state) {
        CByteStream body;
        file.Decompress(body);
        auto feature = tarnwick::FindDigitalFeatureInBody(body, 1, Data().points[next++ % Data().points.size()]);
        found += feature != nullptr;
    }
    state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdentifyAtRandomPoint)->Unit(benchmark::kMillisecond);

const CDigitalMapFeatureArray& Features()
{
    static const CDigitalMapFeatureArray features = [] {
        CByteStream body;
        body.WriteText(Data().body);
        body.SetPosition(0);
        CDigitalMapFeatureArray read;
        tarnwick::ReadDigitalFeatureBody(body, 1, read);
        return read;
    }();
    return features;
}

void BM_HitTestEveryFeature(benchmark::State& state)
{
    const auto& features = Features();
    int64_t hits = 0;
    for (auto _ : state) {
        for (const CGroundPoint& p : Data().points)
            for (const auto& f : features)
                hits += f->HitTest(p);
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 10000 * features.GetSize());
}
BENCHMARK(BM_HitTestEveryFeature)->Unit(benchmark::kMillisecond);

void BM_BoundsLoopEveryFeature(benchmark::State& state)
{
    const auto& features = Features();
    int64_t hits = 0;
    for (auto _ : state) {
        for (const CGroundPoint& p : Data().points)
            for (const auto& f : features) {
                const CMapRect& b = f->m_rcBounds;
                hits += p.east >= b.left && p.east < b.right && p.north > b.bottom && p.north <= b.top;
            }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 10000 * features.GetSize());
}
BENCHMARK(BM_BoundsLoopEveryFeature)->Unit(benchmark::kMillisecond);

} // namespace
