// A raster segment's load (file, decode, size) beside a plain tjDecompress2 of
// the same JPEG bytes at 400 and 1000 pixels (gamma 0); and a half-size
// request (decoded at 1/2) beside a full decode and a smooth scaling to that
// size. Files go to $TARNWICK_BENCH_DIR, else the temporary folder.
#include "BenchFolder.h"
#include "geodata/series/SourceMap.h"
#include "geodata/series/MapSegment.h"
#include "support/SeriesFolderWriter.h"
#include "support/SeriesFromRow.h"
#include "support/TestPatternJpeg.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Origin given to both series; LoadSegment asks for the point at kNorth - 10, kEast + 10, next to
// this corner.
constexpr int kNorth = 6000000;
constexpr int kEast = 1000000;

// Two series of one segment each: a 400-pixel and a 1000-pixel JPEG.
struct BenchSeries {
    // Holds the S400 and S1000 series; the destructor removes it with everything in it.
    fs::path folder;
    // The exact bytes written into the series, kept so RawDecode and the scaling reference decode
    // the same JPEG that the segments load.
    std::string jpeg400;
    std::string jpeg1000;
    std::unique_ptr<CSourceMap> series400;
    std::unique_ptr<CSourceMap> series1000;

    BenchSeries()
    {
        // Set first, because Load reads folder, so the writes and loads below depend on it.
        folder = bench::BenchFolder("tarnwick-segment-bench");
        jpeg400 = MakeTestPatternJpeg(400, 400, 85, 2);
        jpeg1000 = MakeTestPatternJpeg(1000, 1000, 85, 2);
        // Each series gets one segment, at position (0, 0), holding its JPEG.
        SeriesFolderWriter(folder / "S400", ".jpg").Add(0, 0, jpeg400);
        SeriesFolderWriter(folder / "S1000", ".jpg").Add(0, 0, jpeg1000);
        series400 = Load("S400", 400);
        series1000 = Load("S1000", 1000);
    }

    // Pixels per segment equals the JPEG's size, so a full-size request loads the image at 400 or
    // 1000 pixels.
    std::unique_ptr<CSourceMap> Load(const char* path, int pixels) const
    {
        SeriesRow row;
        row.sSeriesPath = path;
        row.fPixelsPerSegment = pixels;
        row.fNorthOrigin = kNorth;
        row.fEastOrigin = kEast;
        return SeriesFromRow(folder, row, folder.string());
    }

    // The series are dropped before their files are deleted. The error_code form of remove_all
    // reports a failure through error instead of throwing, and this runs during static
    // destruction.
    ~BenchSeries()
    {
        series400.reset();
        series1000.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

// Built on first call, so the JPEG encoding and folder writing happen once, before any benchmark's
// timed loop starts.
BenchSeries& Series()
{
    static BenchSeries series;
    return series;
}

void LoadSegment(benchmark::State& state, CSourceMap& series, int requested)
{
    for (auto _ : state) {
        // Creating the segment is untimed, as is its destruction below, so the time covers Load
        // alone: reading the file, decoding and sizing.
        state.PauseTiming();
        auto segment = series.CreateSegment(kNorth - 10, kEast + 10, requested, requested, false, false, false, 2);
        state.ResumeTiming();
        segment->Load();
        // The width must equal the request: 500 for the half-size case, although the file holds
        // 1000.
        if (segment->IsMissing() || segment->GetWidth() != requested)
            state.SkipWithError("the segment did not load");
        benchmark::DoNotOptimize(segment->GetImage().constBits());
        state.PauseTiming();
        segment.reset();
        state.ResumeTiming();
    }
}

// The reference: header, buffer and decode into 32-bit pixels, nothing else.
void RawDecode(benchmark::State& state, const std::string& jpeg)
{
    // One decompressor serves all iterations; it is created and destroyed outside the timed loop.
    tjhandle handle = tjInitDecompress();
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
    for (auto _ : state) {
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        tjDecompressHeader3(handle, data, jpeg.size(), &width, &height, &subsampling, &colourspace);
        // TJPF_BGRX uses four bytes per pixel, so 1000 × 1000 gives 4,000,000 bytes, allocated
        // inside every timed iteration.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
        tjDecompress2(handle, data, jpeg.size(), pixels.data(), width, width * 4, height, TJPF_BGRX, 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
}

void SegmentLoad400(benchmark::State& state)
{
    LoadSegment(state, *Series().series400, 400);
}
BENCHMARK(SegmentLoad400)->Unit(benchmark::kMillisecond);

void RawDecode400(benchmark::State& state)
{
    RawDecode(state, Series().jpeg400);
}
BENCHMARK(RawDecode400)->Unit(benchmark::kMillisecond);

void SegmentLoad1000(benchmark::State& state)
{
    LoadSegment(state, *Series().series1000, 1000);
}
BENCHMARK(SegmentLoad1000)->Unit(benchmark::kMillisecond);

void RawDecode1000(benchmark::State& state)
{
    RawDecode(state, Series().jpeg1000);
}
BENCHMARK(RawDecode1000)->Unit(benchmark::kMillisecond);

// Half size: 1000 pixels of JPEG wanted at 500.
void SegmentLoadHalfSize(benchmark::State& state)
{
    LoadSegment(state, *Series().series1000, 500);
}
BENCHMARK(SegmentLoadHalfSize)->Unit(benchmark::kMillisecond);

void FullDecodeThenSmoothScaling(benchmark::State& state)
{
    const std::string& jpeg = Series().jpeg1000;
    tjhandle handle = tjInitDecompress();
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
    for (auto _ : state) {
        // The pitch comes from bytesPerLine, so the decoder writes straight into the image's rows
        // before the scaling.
        QImage image(1000, 1000, QImage::Format_RGB32);
        tjDecompress2(handle, data, jpeg.size(), image.bits(), 1000, static_cast<int>(image.bytesPerLine()), 1000,
                      TJPF_BGRX, 0);
        QImage half = image.scaled(500, 500, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(half.constBits());
    }
    tjDestroy(handle);
}
BENCHMARK(FullDecodeThenSmoothScaling)->Unit(benchmark::kMillisecond);

} // namespace
