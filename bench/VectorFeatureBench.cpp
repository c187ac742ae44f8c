// Reading a vector segment file of a ~10 MB body (decompress, then features)
// beside plain lzo1x_decompress_safe of the same bytes with one summing pass;
// identifying the feature at a random point beside the read alone; hit tests
// of 10,000 points against every feature beside a loop over their bounds.
// The data is made in memory by the fixture writer.
#include "geodata/vector/DigitalFeatureBody.h"
#include "support/VectorSegmentWriter.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <malloc.h>

#include <cmath>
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

constexpr int32_t kLeft = 1570000;
constexpr int32_t kBottom = 5170000;
constexpr int32_t kSize = 20000; // metres across the segment

int32_t Clamp(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, kLeft - 100, kLeft + kSize + 100));
}

// A wandering line of count points with steps up to step metres.
VectorPartSpec Wander(std::mt19937& random, int count, int step)
{
    VectorPartSpec part;
    int64_t x = kLeft + random() % kSize, y = kBottom + random() % kSize;
    for (int i = 0; i < count; ++i) {
        part.points.push_back({Clamp(x), static_cast<int32_t>(y)});
        x += static_cast<int64_t>(random() % (2 * step + 1)) - step;
        y += static_cast<int64_t>(random() % (2 * step + 1)) - step;
    }
    return part;
}

// A ring of count points around a centre.
VectorPartSpec Ring(int32_t cx, int32_t cy, int radius, int count)
{
    VectorPartSpec part;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * 3.141592653589793 * i / count;
        const double r = radius * (0.8 + 0.2 * std::sin(5 * a));
        part.points.push_back({cx + static_cast<int32_t>(r * std::cos(a)), cy + static_cast<int32_t>(r * std::sin(a))});
    }
    return part;
}

std::vector<VectorFeatureSpec> DenseSegment()
{
    std::mt19937 random(50000);
    std::vector<VectorFeatureSpec> features;
    int32_t id = 1;
    for (int i = 0; i < 6000; ++i) { // contours
        VectorFeatureSpec f;
        f.id = id++;
        f.code = 26;
        f.height = static_cast<int16_t>(20 * (random() % 100));
        f.collectable = true;
        if (i % 5 == 0)
            f.attributes.push_back({1023, 0, "supplementary"});
        f.parts.push_back(Wander(random, 200 + static_cast<int>(random() % 400), 60));
        features.push_back(f);
    }
    for (int i = 0; i < 8000; ++i) { // roads
        VectorFeatureSpec f;
        f.id = id++;
        f.code = 2014;
        f.collectable = true;
        f.attributes = {{4000, 12.0f, std::nullopt}, {1080, 0, i % 3 ? "sealed" : "metalled"},
                        {1123, 0, "Road " + std::to_string(i)}};
        f.parts.push_back(Wander(random, 20 + static_cast<int>(random() % 60), 400));
        features.push_back(f);
    }
    for (int i = 0; i < 12000; ++i) { // areas, every third with a hole
        VectorFeatureSpec f;
        f.id = id++;
        f.code = i % 2 ? 3007 : 3002;
        f.hitTestable = f.collectable = true;
        const int32_t cx = kLeft + static_cast<int32_t>(random() % kSize);
        const int32_t cy = kBottom + static_cast<int32_t>(random() % kSize);
        const int radius = 50 + static_cast<int>(random() % 400);
        f.parts.push_back(Ring(cx, cy, radius, 40 + static_cast<int>(random() % 80)));
        if (i % 3 == 0)
            f.parts.push_back(Ring(cx, cy, radius / 3, 12));
        features.push_back(f);
    }
    for (int i = 0; i < 20000; ++i) { // names and symbols
        VectorFeatureSpec f;
        f.id = id++;
        f.code = i % 2 ? 2003 : 106;
        f.attributes = {{1123, 0, "Place name " + std::to_string(i)}};
        f.label = i % 2 ? "Label" : "";
        const int32_t x = kLeft + static_cast<int32_t>(random() % kSize);
        const int32_t y = kBottom + static_cast<int32_t>(random() % kSize);
        f.parts.push_back({{{x, y}, {x + 900, y + 40}, {x - 20, y + 300}}, 2});
        features.push_back(f);
    }
    return features;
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
        d.body = VectorBodyBytes(DenseSegment(), 1, nullptr);
        d.file.WriteText(VectorSegmentFileBytes(d.body));
        std::mt19937 random(7);
        for (int i = 0; i < 10000; ++i)
            d.points.push_back({kBottom + static_cast<int32_t>(random() % kSize),
                                kLeft + static_cast<int32_t>(random() % kSize)});
        return d;
    }();
    return data;
}

// A segment keeps its features until the cache drops it, so freeing them is
// timed apart (BM_ReadAndFreeSegmentFile) from the read that the user waits for.
void ReadSegment(benchmark::State& state, bool timeFreeing)
{
    CByteStream file = Data().file;
    int64_t bytes = 0;
    for (auto _ : state) {
        CByteStream body;
        file.Decompress(body);
        CDigitalMapFeatureArray features;
        if (!tarnwick::ReadDigitalFeatureBody(body, 1, features))
            state.SkipWithError("body not read");
        benchmark::DoNotOptimize(features.GetSize());
        bytes += body.GetSize();
        if (!timeFreeing)
            state.PauseTiming();
        features.RemoveAll();
        body.Clear();
        if (!timeFreeing)
            state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    state.counters["body_MB"] = static_cast<double>(Data().body.size()) / 1e6;
}

void BM_ReadSegmentFileCold(benchmark::State& state)
{
    ReadSegment(state, false);
}
BENCHMARK(BM_ReadSegmentFileCold)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadSegmentFile(benchmark::State& state)
{
    ReadSegment(state, false);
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
    state.SetBytesProcessed(bytes);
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
