// Printing a map page: an A3 landscape page at 1:50,000 inside 10 mm margins
// on the 600 dpi PDF printer, from a raster folder series (every segment
// decoded afresh, as a printout does), beside the screen viewport drawing the
// same ground at 100 % into a back buffer with an empty cache and one loader.
// Both read files already in the system's file cache. The printout also
// reports its PDF's size and the growth of the process's peak resident
// memory beside the bytes of the page's decoded tiles, which it holds at once.
#include "GuiApplication.h"
#include "RasterBenchSeries.h"

#include "foundation/Printer.h"
#include "foundation/QuillonOptions.h"
#include "render/BackBufferWindow.h"
#include "render/PrintPage.h"
#include "render/QuillonViewPort.h"

#include <benchmark/benchmark.h>

#include <QPageSize>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// 24 × 18 segments of 1000 m: more than the page's 20 × 14 km.
constexpr int kRows = 18;
constexpr int kColumns = 24;
constexpr int kNorth = 6000000;
constexpr int kEast = 1000000;
const CGroundPoint kCentre{kNorth - 9000, kEast + 12000};

bench::RasterBenchSeries& Series()
{
    EnsureGuiApplication();
    static bench::RasterBenchSeries series("tarnwick-print-bench", kRows, kColumns, kNorth, kEast,
                                           "Bench attribution");
    return series;
}

CQuillonOptions& Options()
{
    static CQuillonOptions options;
    return options;
}

PrinterDriverSettings A3Landscape()
{
    PrinterDriverSettings driver;
    driver.pageSizeId = QPageSize::A3;
    driver.resolution = 600;
    driver.landscape = 1;
    return driver;
}

// Kilobytes of a line of /proc/self/status ("VmRSS:", "VmHWM:").
int64_t StatusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size());
    return 0;
}

// Starts the peak resident size afresh from the present size.
void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct PrintResult {
    bool printed = false;
    int tiles = 0;
    int64_t tileBytes = 0;
};

// One printout, as the map view prints its page.
PrintResult PrintPage(const std::string& pdf)
{
    PrintResult result;
    CPrinter printer;
    printer.SetOutputFile(pdf);
    printer.SetFaceName("DejaVu Sans");
    printer.m_landscape = true;
    const PrinterDriverSettings a3 = A3Landscape();
    printer.SetDevMode(&a3);
    printer.Open();
    tarnwick::MapPageRequest request;
    request.seriesScale = Series().series->fScale;
    request.gridX = request.gridY = 1000;
    request.centre = kCentre;
    request.attribution = Series().series->GetCopyright();
    const auto page = tarnwick::ComputeMapPage(tarnwick::PrinterPageMetrics::Of(printer), request,
                                               [](int, int) { return CStringX("Bench sheet"); });
    if (!printer.IsOpen() || !page)
        return result;
    CQuillonViewPort viewport(Series().series.get(), nullptr);
    viewport.SetOptions(&Options());
    tarnwick::SetUpPageViewport(viewport, *page, printer);
    viewport.SetDetailLevel(2);
    viewport.SetZoomPercent(100);
    if (!printer.StartDocument("Bench sheet"))
        return result;
    result.printed = tarnwick::DrawMapPage(viewport, printer);
    printer.EndDocument();
    printer.Close();
    const QSize tile = viewport.GetTileSize();
    const int columns = static_cast<int>(std::ceil(page->groundWidth / 1000.0)) + 1;
    const int rows = static_cast<int>(std::ceil(page->groundHeight / 1000.0)) + 1;
    result.tiles = rows * columns;
    result.tileBytes = int64_t{result.tiles} * tile.width() * tile.height() * 4;
    return result;
}

std::string PdfPath()
{
    return (Series().folder / "page.pdf").string();
}

void PrintMapA3Landscape(benchmark::State& state)
{
    // Once untimed: the files into the system's cache, and the memory measured.
    PrintPage(PdfPath());
    const int64_t before = StatusKilobytes("VmRSS:");
    ResetPeakResident();
    const PrintResult measured = PrintPage(PdfPath());
    const int64_t growth = StatusKilobytes("VmHWM:") - before;
    if (!measured.printed) {
        state.SkipWithError("the page did not print");
        return;
    }
    for (auto _ : state)
        PrintPage(PdfPath());
    state.counters["pdf_MB"] = static_cast<double>(fs::file_size(PdfPath())) / 1e6;
    state.counters["peak_growth_MB"] = static_cast<double>(growth) / 1024;
    state.counters["tile_MB"] = static_cast<double>(measured.tileBytes) / (1 << 20);
    state.counters["tiles"] = measured.tiles;
}
BENCHMARK(PrintMapA3Landscape)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same ground on screen: 2.5 m a pixel at 100 %.
void ScreenDrawSameGround(benchmark::State& state)
{
    CPrinter printer;
    printer.SetOutputFile(PdfPath());
    const PrinterDriverSettings a3 = A3Landscape();
    printer.m_landscape = true;
    printer.SetDevMode(&a3);
    tarnwick::MapPageRequest request;
    request.seriesScale = Series().series->fScale;
    request.centre = kCentre;
    const auto page = tarnwick::ComputeMapPage(tarnwick::PrinterPageMetrics::Of(printer), request, {});
    if (!page) {
        state.SkipWithError("no page");
        return;
    }
    const QSize size(static_cast<int>(page->groundWidth / 2.5), static_cast<int>(page->groundHeight / 2.5));
    auto draw = [&] {
        tarnwick::BackBufferWindow window(size);
        CQuillonViewPort viewport(Series().series.get(), &window);
        // One loader thread: further ones end at once.
        int started = 0;
        viewport.SetThreadStarter([&](CQuillonViewPort::ThreadKind, std::function<void()> body) {
            return ++started <= 1 ? std::thread(std::move(body)) : std::thread([] {});
        });
        viewport.SetOptions(&Options());
        viewport.SetViewRect(QRect(QPoint(0, 0), size));
        viewport.SetZoom(3, true);
        viewport.SetCenter(kCentre.north, kCentre.east);
        viewport.SetPreview(true); // no prefetching around the view
        window.Redraw(viewport);
    };
    draw();
    for (auto _ : state)
        draw();
    state.counters["pixels_M"] = size.width() * static_cast<double>(size.height()) / 1e6;
}
BENCHMARK(ScreenDrawSameGround)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
