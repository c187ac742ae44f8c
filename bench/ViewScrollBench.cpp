// Scrolling the map view at 1920 × 1080: an arrow key and the paint of the
// window it causes, through the whole program (application, main window,
// view, raster viewport, back buffer) on a raster series of test-pattern
// segments of 400 pixels. With every segment decoded already, beside one
// QPainter::drawImage of a 1920 × 1080 image; with the third the key
// uncovers not decoded yet, beside TurboJPEG decoding those segments alone.
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonApp.h"
#include "app/view/QuillonView.h"
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"
#include "platform/UiThread.h"
#include "render/QuillonViewPort.h"
#include "support/SeriesFolderWriter.h"
#include "support/SeriesTableWriter.h"
#include "support/SheetsTableWriter.h"
#include "support/TestPatternJpeg.h"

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

constexpr int kRows = 6;
constexpr int kColumns = 10;
constexpr int kSegmentPixels = 400;
constexpr int kSegmentMetres = 1000;
constexpr int kNorth = 5460000;
constexpr int kEast = 1740000;
const QSize kView(1920, 1080);

// A program folder with the series, its own settings, documents and runtime folders.
struct BenchProgram {
    fs::path root;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<CQuillonApp> app;
    CQuillonView* view = nullptr;

    BenchProgram()
    {
        const char* base = std::getenv("TARNWICK_BENCH_DIR");
        root = (base ? fs::path(base) : fs::temp_directory_path()) / ("tarnwick-view-bench-" + std::to_string(getpid()));
        const fs::path program = root / "program";
        fs::create_directories(program);
        for (const char* folder : {"home", "config", "runtime", "data"})
            fs::create_directories(root / folder);
        fs::permissions(root / "runtime", fs::perms::owner_all);
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        setenv("TARNWICK_DATA_DIR", program.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

        const SeriesFolderWriter writer(program / "Topo", ".jpg");
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                writer.Add(row * kSegmentPixels, column * kSegmentPixels,
                           MakeTestPatternJpeg(kSegmentPixels, kSegmentPixels, 90, 2));
        SeriesRow row;
        row.sSeriesName = "Topo";
        row.sSeriesPath = "Topo";
        row.fResolution = static_cast<double>(kSegmentMetres) / kSegmentPixels;
        row.fPixelsPerSegment = kSegmentPixels;
        row.fNorthOrigin = kNorth;
        row.fEastOrigin = kEast;
        std::ofstream(program / "Series.dat", std::ios::binary) << SeriesTableBytes({row});
        std::ofstream(program / "Sheets.dat", std::ios::binary) << SheetsTableBytes({});

        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
        tarnwick::UseCNumericLocale();
        tarnwick::MarkUiThread();
        tarnwick::SetMessageBoxHook([](const tarnwick::MessageBoxRequest& request) {
            return tarnwick::DefaultAnswer(request.buttons);
        });
        app = std::make_unique<CQuillonApp>();
        app->InitInstance(QStringList{"tarnwick"});
        view = app->GetView();
        CMainFrame* frame = app->GetMainFrame();
        frame->showNormal();
        frame->resize(frame->size() + (kView - view->size()));
        QCoreApplication::processEvents();
        // The middle of the series: six columns and three rows show, with
        // decoded segments on both sides for the keys.
        view->GoToPosition(kNorth - 3 * kSegmentMetres, kEast + 5 * kSegmentMetres, true);
        view->MoveMarker(0, 0);
        view->repaint();
    }
    ~BenchProgram()
    {
        app->DestroyMainFrame();
        app->ExitInstance();
        app.reset();
        std::error_code error;
        fs::remove_all(root, error);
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
// the strip each key uncovered (to the right two columns, to the left three).
double g_segmentsOfAThird = 0;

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
    for (auto _ : state) {
        state.PauseTiming();
        program.ViewPort().WaitForPrefetch();
        program.ViewPort().ClearCache();
        state.ResumeTiming();
        program.Key(right ? Qt::Key_Right : Qt::Key_Left);
        state.PauseTiming();
        const int third = kView.width() / 3;
        segments += SegmentsUnder(program.ViewPort(), right ? QRect(kView.width() - third, 0, third, kView.height())
                                                            : QRect(0, 0, third, kView.height()));
        right = !right;
        state.ResumeTiming();
    }
    g_segmentsOfAThird = static_cast<double>(segments) / static_cast<double>(state.iterations());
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
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& bytes : files)
            tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image.bits(),
                          kSegmentPixels, static_cast<int>(image.bytesPerLine()), kSegmentPixels, TJPF_BGRX, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 2);
    }
    tjDestroy(handle);
    state.counters["segments a key"] = count / 2.0;
}
BENCHMARK(TurboJpegDecodeOfAThird)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
