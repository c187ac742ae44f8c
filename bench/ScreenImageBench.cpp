// Save screen as at 1920 × 1080 through the whole program, its segments
// decoded and cached: the map drawn again with its footer and written as a
// quality 90 JPEG beside a temporary file renamed over the old one, beside
// QImage::save of the same pixels at quality 90 (which reports the save's
// time over its own as save_over_this).
#include "BenchProgram.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const QSize kView(1920, 1080);

struct ScreenProgram : bench::BenchProgram {
    ScreenProgram() : bench::BenchProgram("tarnwick-screen-image-bench", kView)
    {
        view->GoToPosition(bench::kProgramNorth - 3 * bench::kProgramSegmentMetres,
                           bench::kProgramEast + 5 * bench::kProgramSegmentMetres, true);
        view->repaint();
        // Once, so that every segment shown is decoded and cached.
        view->RenderScreenImage();
    }
    std::string Target(const char* name) const { return (root / name).string(); }
};

ScreenProgram& Program()
{
    static ScreenProgram program;
    return program;
}

double g_saveSeconds = 0;

void SaveScreenAs(benchmark::State& state)
{
    ScreenProgram& program = Program();
    if (program.view->GetBackBuffer().GetImage().size() != kView)
        state.SkipWithError("the view did not get its size");
    const std::string target = program.Target("screen.jpg");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!program.view->SaveScreenImage(target))
            state.SkipWithError("the picture was not saved");
    g_saveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(state.iterations());
}
BENCHMARK(SaveScreenAs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void QImageSaveReference(benchmark::State& state)
{
    ScreenProgram& program = Program();
    const QImage pixels = program.view->RenderScreenImage();
    const QString target = QString::fromStdString(program.Target("reference.jpg"));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!pixels.save(target, "JPEG", 90))
            state.SkipWithError("QImage::save failed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    if (g_saveSeconds > 0 && seconds > 0)
        state.counters["save_over_this"] = g_saveSeconds / seconds;
}
BENCHMARK(QImageSaveReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
