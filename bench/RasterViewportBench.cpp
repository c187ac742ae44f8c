// A 1920 × 1080 view of a raster series through CQuillonViewPort: a cached
// redraw beside QPainter::drawImage of the same decoded images at the same
// places, and a draw from the files with 0, 1, 2 and 4 loader threads beside
// one thread decoding the same files with tjDecompress2 and drawing them (each
// draw reports its time over that one's as vs_one_thread). Run it pinned to
// four cores (taskset -c 0-3) for the four loaders' figure.
#include "RasterBenchSeries.h"

#include "render/BackBufferWindow.h"
#include "render/QuillonViewPort.h"
#include "support/SeriesFolderWriter.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QPainter>

#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 6;
constexpr int kColumns = 8;
const QSize kView(1920, 1080);
constexpr int kNorth = 6000000;
constexpr int kEast = 1000000;

bench::RasterBenchSeries& Series()
{
    static bench::RasterBenchSeries series("tarnwick-raster-bench", kRows, kColumns, kNorth, kEast);
    return series;
}

// The view at 100 %, its corner part-way into a segment, so 6 × 4 tiles show.
void Place(CQuillonViewPort& viewport)
{
    viewport.SetViewRect(QRect(QPoint(0, 0), kView));
    viewport.SetZoom(3, true);
    viewport.SetTopLeft(kNorth - 300.0, kEast + 450.0);
}

struct Tile {
    fs::path file;
    QPoint at;
};

// The files and places of the tiles the viewport draws.
std::vector<Tile> Tiles(const CQuillonViewPort& viewport)
{
    std::vector<Tile> tiles;
    const int xOffset = static_cast<int>(450 * viewport.GetXScale() + 0.5);
    const int yOffset = static_cast<int>(300 * viewport.GetYScale() + 0.5);
    for (int row = 0; row * 400 - yOffset < kView.height(); ++row)
        for (int column = 0; column * 400 - xOffset < kView.width(); ++column)
            tiles.push_back({Series().folder / "Topo" / SeriesFolderWriter::OffsetText(row * 400) /
                                 (SeriesFolderWriter::OffsetText(column * 400) + ".jpg"),
                             QPoint(column * 400 - xOffset, row * 400 - yOffset)});
    return tiles;
}

QImage Decode(tjhandle handle, const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    tjDecompressHeader3(handle, data, bytes.size(), &width, &height, &subsampling, &colourspace);
    QImage image(width, height, QImage::Format_RGB32);
    tjDecompress2(handle, data, bytes.size(), image.bits(), width, static_cast<int>(image.bytesPerLine()), height,
                  TJPF_BGRX, 0);
    return image;
}

void CachedRedraw(benchmark::State& state)
{
    tarnwick::BackBufferWindow window(kView);
    CQuillonViewPort viewport(Series().series.get(), &window);
    Place(viewport);
    viewport.SetPreview(true); // no prefetching around the view
    window.Redraw(viewport);
    for (auto _ : state) {
        window.Invalidate(window.GetClientRect());
        window.Redraw(viewport);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CachedRedraw)->Unit(benchmark::kMillisecond);

void DrawImageOfTheSameImages(benchmark::State& state)
{
    CQuillonViewPort viewport(Series().series.get(), nullptr);
    Place(viewport);
    tjhandle handle = tjInitDecompress();
    std::vector<std::pair<QImage, QPoint>> images;
    for (const Tile& tile : Tiles(viewport))
        images.emplace_back(Decode(handle, tile.file), tile.at);
    tjDestroy(handle);
    QImage target(kView, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setClipRect(target.rect());
        for (const auto& [image, at] : images)
            painter.drawImage(at, image);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DrawImageOfTheSameImages)->Unit(benchmark::kMillisecond);

// One thread decoding the same files with tjDecompress2 and drawing them: the
// reference of the draws from the files, which report their time over its.
double g_oneThreadSeconds = 0;

void OneThreadDecodeAndDraw(benchmark::State& state)
{
    CQuillonViewPort viewport(Series().series.get(), nullptr);
    Place(viewport);
    const std::vector<Tile> tiles = Tiles(viewport);
    tjhandle handle = tjInitDecompress();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QImage target(kView, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        for (const Tile& tile : tiles)
            painter.drawImage(tile.at, Decode(handle, tile.file));
    }
    g_oneThreadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
    tjDestroy(handle);
    state.counters["tiles"] = static_cast<double>(tiles.size());
}
BENCHMARK(OneThreadDecodeAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// A draw with nothing decoded, by one viewport whose pool may start as many
// threads as the argument: its further loader jobs wait for those. With 0 no
// thread can start and the drawing thread loads every segment itself. The
// pool lasts from draw to draw, as it does on screen.
void DrawFromFiles(benchmark::State& state)
{
    const int loaders = static_cast<int>(state.range(0));
    tarnwick::BackBufferWindow window(kView);
    CQuillonViewPort viewport(Series().series.get(), &window);
    int started = 0;
    viewport.SetThreadStarter([&](std::function<void()> body) {
        if (started >= loaders)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        ++started;
        return std::thread(std::move(body));
    });
    Place(viewport);
    viewport.SetPreview(true); // no prefetching around the view
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        viewport.ClearCache();
        window.Invalidate(window.GetClientRect());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        window.Redraw(viewport);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The cores the process may run on (taskset's), not the machine's.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    state.counters["cores"] = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
    state.counters["threads"] = viewport.GetWorkerThreads();
    if (g_oneThreadSeconds > 0)
        state.counters["vs_one_thread"] = seconds / static_cast<double>(state.iterations()) / g_oneThreadSeconds;
}
BENCHMARK(DrawFromFiles)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
