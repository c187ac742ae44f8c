// Printing a map page: an A3 landscape page at 1:50,000 inside 10 mm margins
// on the 600 dpi PDF printer, from a raster folder series (every segment
// decoded afresh, as a printout does), beside the screen viewport drawing the
// same ground at 100 % into a back buffer with an empty cache and one loader.
// Both read files already in the system's file cache. The printout also
// reports its PDF's size and the growth of the process's peak resident
// memory beside the bytes of the page's decoded tiles, which it holds at once.
// The same page from a packed vector series (invented 1:50,000 segments with
// names) reports the same figures and the allowance: the tiles and 64 MB.
#include "GuiApplication.h"
#include "PeakMemory.h"
#include "RasterBenchSeries.h"
#include "VectorBenchSeries.h"

#include "foundation/Printer.h"
#include "foundation/QuillonOptions.h"
#include "render/BackBufferWindow.h"
#include "render/PrintPage.h"
#include "render/QuillonViewPort.h"
#include "render/VectorMapViewPort.h"

#include <benchmark/benchmark.h>

#include <QPageSize>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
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

struct PrintResult {
    bool printed = false;
    int tiles = 0;
    int64_t tileBytes = 0;
};

std::string PdfPath()
{
    return (Series().folder / "page.pdf").string();
}

// The page's ground and the printer set up for it; none when the page does not fit.
struct PageSetUp {
    std::unique_ptr<CPrinter> printer;
    std::optional<tarnwick::MapPage> page;
};

PageSetUp SetUpPage(const CSourceMap& series, const std::string& pdf)
{
    PageSetUp setUp;
    setUp.printer = std::make_unique<CPrinter>();
    CPrinter& printer = *setUp.printer;
    printer.SetOutputFile(pdf);
    printer.SetFaceName("DejaVu Sans");
    printer.m_landscape = true;
    const PrinterDriverSettings a3 = A3Landscape();
    printer.SetDevMode(&a3);
    printer.Open();
    tarnwick::MapPageRequest request;
    request.seriesScale = series.fScale;
    request.gridX = request.gridY = 1000;
    request.centre = kCentre;
    request.attribution = series.GetCopyright();
    if (printer.IsOpen())
        setUp.page = tarnwick::ComputeMapPage(tarnwick::PrinterPageMetrics::Of(printer), request,
                                              [](int, int) { return CStringX("Bench sheet"); });
    return setUp;
}

// The tiles of a page, 1000 m segments at the page's scale, and their bytes at 32 bits a pixel.
void CountTiles(PrintResult& result, const tarnwick::MapPage& page, QSize tile)
{
    const int columns = static_cast<int>(std::ceil(page.groundWidth / 1000.0)) + 1;
    const int rows = static_cast<int>(std::ceil(page.groundHeight / 1000.0)) + 1;
    result.tiles = rows * columns;
    result.tileBytes = int64_t{result.tiles} * tile.width() * tile.height() * 4;
}

// One printout of the series, as the map view prints its page.
template <typename ViewPort> PrintResult PrintPageOf(CSourceMap* series, const std::string& pdf)
{
    PrintResult result;
    PageSetUp setUp = SetUpPage(*series, pdf);
    CPrinter& printer = *setUp.printer;
    if (!setUp.page)
        return result;
    ViewPort viewport(series, nullptr);
    viewport.SetOptions(&Options());
    tarnwick::SetUpPageViewport(viewport, *setUp.page, printer);
    viewport.SetDetailLevel(2);
    viewport.SetZoomPercent(100);
    if (!printer.StartDocument("Bench sheet"))
        return result;
    result.printed = tarnwick::DrawMapPage(viewport, printer);
    printer.EndDocument();
    printer.Close();
    CountTiles(result, *setUp.page, viewport.GetTileSize());
    return result;
}

PrintResult PrintPage(const std::string& pdf)
{
    return PrintPageOf<CQuillonViewPort>(Series().series.get(), pdf);
}

// Prints the page once untimed (its data into the system's cache), once to
// measure the growth of peak resident memory, then timed; reports the PDF's
// size, that growth, the page's decoded tiles and the allowance of the tiles
// and 64 MB.
void MeasurePrinting(benchmark::State& state, const std::function<PrintResult(const std::string&)>& print,
                     const std::string& pdf)
{
    print(pdf);
    const int64_t before = bench::StatusKilobytes("VmRSS:");
    bench::ResetPeakResident();
    const PrintResult measured = print(pdf);
    const int64_t growth = bench::StatusKilobytes("VmHWM:") - before;
    if (!measured.printed) {
        state.SkipWithError("the page did not print");
        return;
    }
    for (auto _ : state)
        print(pdf);
    const double tileMB = static_cast<double>(measured.tileBytes) / (1 << 20);
    state.counters["pdf_MB"] = static_cast<double>(fs::file_size(pdf)) / 1e6;
    state.counters["peak_growth_MB"] = static_cast<double>(growth) / 1024;
    state.counters["tile_MB"] = tileMB;
    state.counters["allowed_MB"] = tileMB + 64;
    state.counters["tiles"] = measured.tiles;
}

void PrintMapA3Landscape(benchmark::State& state)
{
    MeasurePrinting(state, PrintPage, PdfPath());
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
        // One loader thread: the further loader jobs wait for it.
        int started = 0;
        viewport.SetThreadStarter([&](std::function<void()> body) {
            if (started >= 1)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(body));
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

// ---- A packed vector series ----

bench::VectorBenchSeries& Vectors()
{
    EnsureGuiApplication();
    static bench::VectorBenchSeries series("tarnwick-print-vector-bench", kRows, kColumns, kNorth, kEast,
                                           "Bench attribution");
    return series;
}

PrintResult PrintVectorPage(const std::string& pdf)
{
    return PrintPageOf<CVectorMapViewPort>(Vectors().series.get(), pdf);
}

void PrintVectorMapA3Landscape(benchmark::State& state)
{
    Options().FeatureFontName = "DejaVu Sans";
    MeasurePrinting(state, PrintVectorPage, (Vectors().folder / "page.pdf").string());
}
BENCHMARK(PrintVectorMapA3Landscape)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
