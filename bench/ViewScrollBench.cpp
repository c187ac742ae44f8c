// Scrolling the map view at 1920 × 1080: an arrow key and the paint of the
// window it causes, through the whole program (application, main window,
// view, raster viewport, back buffer) on a raster series of test-pattern
// segments of 400 pixels. With every segment decoded already, beside one
// QPainter::drawImage of a 1920 × 1080 image; with the third the key
// uncovers not decoded yet, beside TurboJPEG decoding those segments alone
// (which reports the key's time over its own as key_over_this).
#include "BenchProgram.h"
#include "render/QuillonViewPort.h"
#include "support/SeriesFolderWriter.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = bench::kProgramRows;
constexpr int kSegmentPixels = bench::kProgramSegmentPixels;
constexpr int kSegmentMetres = bench::kProgramSegmentMetres;
constexpr int kNorth = bench::kProgramNorth;
constexpr int kEast = bench::kProgramEast;
const QSize kView(1920, 1080);

// The program on its series, the view 1920 × 1080.
struct BenchProgram : bench::BenchProgram {
    BenchProgram() : bench::BenchProgram("tarnwick-view-bench", kView)
    {
        // The middle of the series: six columns and three rows show, with
        // decoded segments on both sides for the keys.
        view->GoToPosition(kNorth - 3 * kSegmentMetres, kEast + 5 * kSegmentMetres, true);
        view->MoveMarker(0, 0);
        view->repaint();
    }

    CQuillonViewPort& ViewPort() { return *static_cast<CQuillonViewPort*>(view->GetViewPort()); }

    void Key(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        view->repaint();
    }
};

BenchProgram& Program()
{
    static BenchProgram program;
    return program;
}

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ScrollKeyAndPaintDecoded(benchmark::State& state)
{
    BenchProgram& program = Program();
    if (program.view->size() != kView)
        state.SkipWithError("the view did not get its size");
    // Both places once, so that every segment the keys uncover is decoded.
    program.Key(Qt::Key_Right);
    program.Key(Qt::Key_Left);
    program.ViewPort().WaitForPrefetch();
    bool right = true;
    for (auto _ : state) {
        program.Key(right ? Qt::Key_Right : Qt::Key_Left);
        right = !right;
    }
    state.counters["segments cached"] = program.ViewPort().GetCachedCount();
}
BENCHMARK(ScrollKeyAndPaintDecoded)->Unit(benchmark::kMillisecond)->UseRealTime();

void DrawImage1920x1080(benchmark::State& state)
{
    QImage source(kView, QImage::Format_RGB32);
    source.fill(Qt::darkGreen);
    QImage target(kView, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(0, 0, source);
    }
}
BENCHMARK(DrawImage1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// The segments a key's third needs, on average over the keys: those under
// the strip each key uncovered (to the right two columns, to the left three),
// and the time of such a key, which the reference reports over its own.
double g_segmentsOfAThird = 0;
double g_secondsOfAKey = 0;

int SegmentsUnder(const CQuillonViewPort& viewport, const QRect& strip)
{
    CMapRect ground;
    viewport.ScreenRectToGround(&strip, &ground);
    const int firstColumn = (ground.left - kEast) / kSegmentMetres;
    const int lastColumn = (ground.right - 1 - kEast) / kSegmentMetres;
    const int firstRow = (kNorth - ground.top) / kSegmentMetres;
    const int lastRow = (kNorth - ground.bottom - 1) / kSegmentMetres;
    return (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1);
}

void ScrollKeyAndPaintNotDecoded(benchmark::State& state)
{
    BenchProgram& program = Program();
    bool right = true;
    int segments = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program.ViewPort().WaitForPrefetch();
        program.ViewPort().ClearCache();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        program.Key(right ? Qt::Key_Right : Qt::Key_Left);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        const int third = kView.width() / 3;
        segments += SegmentsUnder(program.ViewPort(), right ? QRect(kView.width() - third, 0, third, kView.height())
                                                            : QRect(0, 0, third, kView.height()));
        right = !right;
        state.ResumeTiming();
    }
    g_segmentsOfAThird = static_cast<double>(segments) / static_cast<double>(state.iterations());
    g_secondsOfAKey = seconds / static_cast<double>(state.iterations());
    state.counters["segments decoded"] = g_segmentsOfAThird;
}
BENCHMARK(ScrollKeyAndPaintNotDecoded)->Unit(benchmark::kMillisecond)->UseRealTime();

// TurboJPEG alone, on one thread, decoding as many segment files as a key's
// third needed (ten a key on average: 20 files, two keys an iteration, the
// time halved).
void TurboJpegDecodeOfAThird(benchmark::State& state)
{
    Program();
    const int count = g_segmentsOfAThird > 0 ? static_cast<int>(2 * g_segmentsOfAThird + 0.5) : 20;
    std::vector<std::string> files;
    const fs::path folder = fs::path(std::getenv("TARNWICK_DATA_DIR")) / "Topo";
    for (int i = 0; i < count; ++i)
        files.push_back(ReadFile(folder / SeriesFolderWriter::OffsetText((i % kRows) * kSegmentPixels) /
                                 (SeriesFolderWriter::OffsetText((i / kRows) * kSegmentPixels) + ".jpg")));
    tjhandle handle = tjInitDecompress();
    QImage image(kSegmentPixels, kSegmentPixels, QImage::Format_RGB32);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& bytes : files)
            tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image.bits(),
                          kSegmentPixels, static_cast<int>(image.bytesPerLine()), kSegmentPixels, TJPF_BGRX, 0);
        const double half = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 2;
        state.SetIterationTime(half);
        seconds += half;
    }
    tjDestroy(handle);
    state.counters["segments a key"] = count / 2.0;
    if (g_secondsOfAKey > 0 && seconds > 0)
        state.counters["key_over_this"] = g_secondsOfAKey / (seconds / static_cast<double>(state.iterations()));
}
BENCHMARK(TurboJpegDecodeOfAThird)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

TARNWICK_BENCH_PROGRAM_MAIN()
